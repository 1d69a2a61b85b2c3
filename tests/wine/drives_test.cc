// Mapping the Windows database path onto a Wine prefix.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/wine_game.h"
#include "update/host_path.h"

namespace {

std::string mapped(const std::string &path)
{
    char *host = map_host_path(path.c_str());
    std::string result = host ? host : "<null>";
    free(host);
    return result;
}

TEST(HostPath, FollowsTheDriveAndMatchesCase)
{
    wine_game game;
    const std::string root = game.prefix.path + "/dosdevices/c:";
    std::filesystem::create_directories(game.prefix.path + "/drive_c/Spiele/Morv\xc3\xa4nthel");
    const struct { const char *windows, *host; } cases[] = {
        { "C:\\Games\\Morvanthel\\export\\db\\static.db4",
          "/Games/Morvanthel/export/db/static.db4" },
        { "c:\\games\\MORVANTHEL\\Export\\DB\\static.db4",
          "/Games/Morvanthel/export/db/static.db4" },
        { "C:\\Games\\Morvanthel\\\\export\\db\\static.db4",
          "/Games/Morvanthel/export/db/static.db4" },
        { "C:\\Games\\Morvanthel\\.\\x\\..\\export", "/Games/Morvanthel/export" },
        { "C:\\Spiele\\Morv\xc3\xa4nthel\\export", "/Spiele/Morv\xc3\xa4nthel/export" },
        { "C:\\Games\\Missing\\export\\db", "/Games/Missing/export/db" },
        { "C:", "" },
        { "C:\\", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(mapped(c.windows), root + c.host);
    }
}

TEST(HostPath, OtherDrivesAndPathsWithoutALetter)
{
    wine_game game;
    const std::string devices = game.prefix.path + "/dosdevices/";
    EXPECT_EQ(mapped("D:\\Spiele\\x"), devices + "d:/Spiele/x");
    EXPECT_EQ(mapped("\\Games\\x"), devices + "z:/Games/x");
    EXPECT_EQ(mapped("\\\\"), devices + "z:");
    EXPECT_EQ(mapped("Games\\x"), devices + "z:/Games/x");
}

}  // namespace
