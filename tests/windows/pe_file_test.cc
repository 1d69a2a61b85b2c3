// The exe as a file, read through its PE structure: the headers' flags and
// time stamp, and the manifest found through the resource directory.
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "support/temp_dir.h"

namespace {

// DllCharacteristics bits the loader acts on.
const uint16_t dynamic_base = 0x0040;  // may be loaded at a random address
const uint16_t nx_compat = 0x0100;     // data pages are not executable

const uint16_t machine_i386 = 0x014c;
const uint16_t magic_pe32 = 0x010b;
const uint16_t subsystem_console = 3;
const uint32_t resource_type_manifest = 24;
const uint32_t manifest_id_of_exe = 1;
const int data_directory_resources = 2;

// The little-endian integers of a file, with every read checked against
// its end: a read past it sets `bad` and gives 0.
struct file_bytes {
    std::string bytes;
    bool bad = false;

    uint32_t read(size_t at, size_t width)
    {
        if (at > bytes.size() || width > bytes.size() - at) {
            bad = true;
            return 0;
        }
        uint32_t value = 0;
        for (size_t i = width; i-- > 0;)
            value = value << 8 | (unsigned char)bytes[at + i];
        return value;
    }
    uint16_t u16(size_t at)
    {
        return (uint16_t)read(at, 2);
    }
    uint32_t u32(size_t at)
    {
        return read(at, 4);
    }
};

// The parts of a PE32 image the tests look at.
struct pe_image {
    file_bytes file;
    size_t coff = 0, optional = 0, sections = 0;
    uint16_t section_count = 0;

    // Returns false when the file is not a PE32 image.
    bool parse()
    {
        if (file.bytes.compare(0, 2, "MZ") != 0)
            return false;
        size_t pe = file.u32(0x3c);
        if (file.bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0)
            return false;
        coff = pe + 4;
        section_count = file.u16(coff + 2);
        optional = coff + 20;
        sections = optional + file.u16(coff + 16);
        return !file.bad && file.u16(optional) == magic_pe32;
    }

    uint16_t machine()
    {
        return file.u16(coff);
    }
    uint32_t time_stamp()
    {
        return file.u32(coff + 4);
    }
    uint16_t subsystem()
    {
        return file.u16(optional + 68);
    }
    uint16_t dll_characteristics()
    {
        return file.u16(optional + 70);
    }

    // Returns the file offset of `rva`, or 0 when no section holds it.
    size_t offset_of(uint32_t rva)
    {
        for (uint16_t i = 0; i < section_count; i++) {
            size_t header = sections + (size_t)i * 40;
            uint32_t start = file.u32(header + 12), raw_size = file.u32(header + 16);
            if (rva >= start && rva - start < raw_size)
                return file.u32(header + 20) + (rva - start);
        }
        return 0;
    }

    // Returns the offset field of the entry for numeric `id` in the resource
    // directory at `directory`, or 0 when there is none.
    uint32_t find_resource_entry(size_t directory, uint32_t id)
    {
        uint16_t named = file.u16(directory + 12), numbered = file.u16(directory + 14);
        for (uint32_t i = named; i < (uint32_t)named + numbered; i++) {
            size_t entry = directory + 16 + (size_t)i * 8;
            if (file.u32(entry) == id)
                return file.u32(entry + 4);
        }
        return 0;
    }

    // Returns the bytes of resource `type`/`id` in its first language, or
    // "" when the image has none.
    std::string resource(uint32_t type, uint32_t id)
    {
        const uint32_t subdirectory = 0x80000000;
        if (file.u32(optional + 92) <= (uint32_t)data_directory_resources)
            return "";
        uint32_t root_rva = file.u32(optional + 96 + data_directory_resources * 8);
        size_t root = offset_of(root_rva);
        if (!root)
            return "";
        uint32_t by_type = find_resource_entry(root, type);
        if (!(by_type & subdirectory))
            return "";
        uint32_t by_id = find_resource_entry(root + (by_type & ~subdirectory), id);
        if (!(by_id & subdirectory))
            return "";
        size_t languages = root + (by_id & ~subdirectory);
        if (file.u16(languages + 12) + file.u16(languages + 14) < 1)
            return "";
        uint32_t data_entry = file.u32(languages + 16 + 4);
        if (data_entry & subdirectory)
            return "";
        size_t data = offset_of(file.u32(root + data_entry));
        uint32_t size = file.u32(root + data_entry + 4);
        if (!data || file.bad || data > file.bytes.size() || size > file.bytes.size() - data)
            return "";
        return file.bytes.substr(data, size);
    }
};

struct PeFile : testing::Test {
    pe_image exe;
    void SetUp() override
    {
        exe.file.bytes = read_file(HOTFIX_EXE);
        ASSERT_TRUE(exe.parse()) << HOTFIX_EXE << " is not a PE32 image";
    }
};

TEST_F(PeFile, IsA32BitConsoleProgram)
{
    EXPECT_EQ(exe.machine(), machine_i386);
    EXPECT_EQ(exe.subsystem(), subsystem_console);
    EXPECT_FALSE(exe.file.bad);
}

TEST_F(PeFile, AsksForRandomBaseAndNoExecuteData)
{
    uint16_t flags = exe.dll_characteristics();
    EXPECT_EQ(flags & dynamic_base, dynamic_base);
    EXPECT_EQ(flags & nx_compat, nx_compat);
    EXPECT_FALSE(exe.file.bad);
}

TEST_F(PeFile, CarriesNoLinkTime)
{
    // A time stamp would make every build of one commit different.
    EXPECT_EQ(exe.time_stamp(), 0u);
    EXPECT_FALSE(exe.file.bad);
}

TEST_F(PeFile, ManifestIsTheExesResourceAndSetsCodePageAndLongPaths)
{
    std::string manifest = exe.resource(resource_type_manifest, manifest_id_of_exe);
    ASSERT_FALSE(manifest.empty()) << "no manifest resource 24/1";
    EXPECT_EQ(manifest, read_file(HOTFIX_MANIFEST));
    const char *const settings[] = {
        "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
        "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">"
        "UTF-8</activeCodePage>",
        "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
        "true</longPathAware>",
    };
    for (const char *setting : settings)
        EXPECT_NE(manifest.find(setting), std::string::npos) << setting;
}

}  // namespace
