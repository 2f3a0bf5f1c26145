/*
 * Checks that optional back ends can be found at run time by module name and factory name, and
 * that one of them works when reached that way. The first test only resolves symbols and calls
 * none of the factories. The second drives the archive module through ModuleArchiver, with a real
 * zip and unzip round trip inside a temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/linux/BackendModule.h"
#include "platform/linux/ModuleBackends.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

TEST(BackendModule, AMissingModuleOrFunctionIsNullAndTheModulesBesideTheLibraryLoad) {
    EXPECT_EQ(BackendModule::symbol("no-such-module", "brimlet_make_archiver"), nullptr);
    // Asked again, the failed load is remembered, not retried.
    EXPECT_EQ(BackendModule::symbol("no-such-module", "brimlet_make_archiver"), nullptr);
    EXPECT_EQ(BackendModule::symbol("archive", "no_such_function"), nullptr);
    // Only the first entry spells out std::pair: it fixes the element type of the list, and the
    // bare braces after it convert to that type.
    for (auto [module, factory] : {std::pair{"eds", "brimlet_make_eds_calendar_store"},
                                   {"eds", "brimlet_make_eds_reminder_store"},
                                   {"multimedia", "brimlet_make_camera_source"},
                                   {"multimedia", "brimlet_make_audio_output"},
                                   {"sound", "brimlet_make_sound_player"},
                                   {"archive", "brimlet_make_archiver"},
                                   {"heif", "brimlet_heif_codec"},
                                   {"network", "brimlet_make_http_fetcher"}})
        EXPECT_NE(BackendModule::symbol(module, factory), nullptr) << module << " " << factory;
}

TEST(BackendModule, TheArchiverStandInZipsAndUnzipsThroughItsModule) {
    TempDir folder;
    std::filesystem::create_directories(folder / "source/inner");
    writeFile(folder / "source/inner/note.txt", "kept");
    ModuleArchiver archiver;
    ASSERT_TRUE(archiver.compress((folder / "source").string(), (folder / "source.zip").string()));
    std::filesystem::create_directories(folder / "out");
    ASSERT_TRUE(archiver.extract((folder / "source.zip").string(), (folder / "out").string()));
    // The archive keeps the name of the compressed folder as its top level, so the note comes back
    // under out/source and not directly under out.
    EXPECT_EQ(readFile(folder / "out/source/inner/note.txt"), "kept");
    // What the module refuses stays refused through the stand-in.
    EXPECT_FALSE(archiver.extract((folder / "missing.zip").string(), (folder / "out").string()));
}

}  // namespace
}  // namespace brimlet::test
