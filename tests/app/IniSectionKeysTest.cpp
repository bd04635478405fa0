// One keys visitor over the section reader and writer: the writer takes the reader's checked
// calls, writes every key once in the visitor's order, and the reader gives back what was
// written; a value outside its range keeps the present one or takes the designed one as
// the call says; a key written only is never read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/IniSectionKeys.h"
#include "platform/IniFile.h"

namespace vx {
namespace {

struct TKeys {
    bool On = false;
    std::string Name = "a";
    int Kept = 5;        // 0..10, keeps
    int Designed = 5;    // 0..10, else 3
    double Share = 0.5;  // 0..1, keeps
    double Size = 2;     // 1..4, else 2
    int Written = 7;     // written, never read
    bool operator==(const TKeys&) const = default;
};

template <class TIo>
void Keys(TIo& io, TKeys& k) {
    io.Bool("On", k.On);
    io.Str("Name", k.Name);
    io.Index("Kept", k.Kept, 0, 10);
    io.Index("Designed", k.Designed, 0, 10, 3);
    io.Within("Share", k.Share, 0, 1);
    io.Within("Size", k.Size, 1, 4, 2);
    io.WriteOnly("Written", k.Written);
}

TEST(IniSectionKeys, OneVisitorWritesEveryKeyOnceAndReadsItBack) {
    TKeys k{true, "b", 9, 0, 0.25, 3.5, 12};
    IniFile ini;
    TIniSectionWriter w(ini, "S");
    Keys(w, k);
    EXPECT_EQ(ini.ReadSection("S"), (std::vector<std::string>{"On", "Name", "Kept", "Designed",
                                                              "Share", "Size", "Written"}));
    EXPECT_EQ(ini.ReadString("S", "Share", ""), "0,25");
    TKeys back;
    const TIniSectionReader r(ini, "S");
    Keys(r, back);
    TKeys expected = k;
    expected.Written = TKeys{}.Written;
    EXPECT_EQ(back, expected);
}

TEST(IniSectionKeys, ValuesOutOfRangeKeepOrTakeTheDesignedOne) {
    const struct {
        const char* Key;
        const char* Text;
        int Kept, Designed;
        double Share, Size;
    } cases[] = {
        {"Kept", "11", 9, 0, 0.25, 3.5},     {"Kept", "-1", 9, 0, 0.25, 3.5},
        {"Designed", "11", 9, 3, 0.25, 3.5}, {"Designed", "10", 9, 10, 0.25, 3.5},
        {"Share", "1,5", 9, 0, 0.25, 3.5},   {"Share", "NAN", 9, 0, 0.25, 3.5},
        {"Share", "1", 9, 0, 1, 3.5},        {"Size", "0,5", 9, 0, 0.25, 2},
        {"Size", "INF", 9, 0, 0.25, 2},      {"Size", "4", 9, 0, 0.25, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + "=" + c.Text);
        IniFile ini;
        ini.WriteString("S", c.Key, c.Text);
        ini.WriteString("S", "Written", "1");
        TKeys k{true, "b", 9, 0, 0.25, 3.5, 12};
        const TIniSectionReader r(ini, "S");
        Keys(r, k);
        EXPECT_EQ(k.Kept, c.Kept);
        EXPECT_EQ(k.Designed, c.Designed);
        EXPECT_EQ(k.Share, c.Share);
        EXPECT_EQ(k.Size, c.Size);
        EXPECT_EQ(k.Written, 12);
        EXPECT_TRUE(k.On) << "a missing key keeps the present value";
    }
}

}  // namespace
}  // namespace vx
