// Short fuzz runs of the catalogue and pack readers, seeded with the golden files our own
// writers made. A fixed number of inputs from a fixed seed; each must read without a fault
// (the sanitizers of CI watch), and a catalogue that reads must write back to bytes that
// read to the same again.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "catalogue/CatalogueFiles.h"
#include "catalogue/Pack.h"
#include "tests/platform/Mutate.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Golden(const std::string& name) {
    const std::string s =
        test::TempDir::ReadBytes(std::string(VX_TEST_DATA_DIR) + "/catalogue/" + name);
    return {s.begin(), s.end()};
}

TEST(ReaderFuzz, SensorCatalogueShortRun) {
    const Bytes seed = Golden("sample.sns");
    std::mt19937_64 rng(55);
    for (int i = 0; i < 3000 && !HasFailure(); ++i) {
        const Bytes input = test::Mutate(seed, rng);
        TBlockSource source(input);
        TCategorys cats;
        std::uint8_t version = 0;
        if (!ReadSensorCatalogue(source, cats, version)) continue;
        TBufferSink sink;
        ASSERT_TRUE(WriteSensorCatalogue(sink, cats)) << "input " << i;
        TBlockSource again(sink.Bytes());
        TCategorys back;
        ASSERT_TRUE(ReadSensorCatalogue(again, back, version)) << "input " << i;
        EXPECT_EQ(back, cats) << "input " << i;
    }
}

TEST(ReaderFuzz, OptionCatalogueShortRun) {
    const Bytes seed = Golden("sample.opt");
    std::mt19937_64 rng(56);
    for (int i = 0; i < 3000 && !HasFailure(); ++i) {
        const Bytes input = test::Mutate(seed, rng);
        TBlockSource source(input);
        TCtgrOptns cats;
        std::string def;
        std::uint8_t version = 0;
        if (!ReadOptionCatalogue(source, cats, def, version)) continue;
        TBufferSink sink;
        ASSERT_TRUE(WriteOptionCatalogue(sink, cats, def)) << "input " << i;
        TBlockSource again(sink.Bytes());
        TCtgrOptns back;
        std::string backDef;
        ASSERT_TRUE(ReadOptionCatalogue(again, back, backDef, version)) << "input " << i;
        EXPECT_EQ(back, cats) << "input " << i;
        EXPECT_EQ(backDef, def) << "input " << i;
    }
}

TEST(ReaderFuzz, PackStreamShortRun) {
    const Bytes seed = Golden("sample.pack-stream");
    std::mt19937_64 rng(57);
    int read = 0;
    for (int i = 0; i < 3000; ++i) {
        const Bytes input = test::Mutate(seed, rng);
        TBlockSource source(input);
        TPackContent pack;
        if (!ReadPackStream(source, pack)) continue;
        ++read;
        // What reads keeps to the sizes of what was there.
        std::size_t files = 0;
        for (const auto& f : pack.Files) files += f.Name.size() + f.Content.size();
        EXPECT_LE(files, input.size()) << "input " << i;
    }
    EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace vx
