// The docked windows' rules without a screen: the Analyze checks and the caption flag,
// the tab width and the caption of a squeezed tab (in fixed and in real font metrics), the close
// rules and the caption menu.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <iterator>
#include <string>
#include <vector>

#include "app/DefaultDockStyle.h"
#include "app/DockedWindows.h"
#include "app/MainStartup.h"
#include "toolkit/Menus.h"
#include "toolkit/Recording.h"
#include "toolkit/TextMetrics.h"

namespace vx {
namespace {

TEST(DockedWindows, CaptionFlagFollowsTheVisibleAnalysisPanels) {
    struct Case {
        const char* name;
        std::array<bool, 6> visible;
        int sender;
        bool senderCheck;
        int captionHeight;
        std::array<bool, 6> checks;
    };
    const Case cases[] = {
        {"oscilloscope alone", {}, -1, false, 0, {}},
        {"one analysis panel",
         {false, false, true, false, false, false},
         -1,
         false,
         20,
         {false, false, true, false, false, false}},
        // The sender's check wins over its panel, which has not changed yet.
        {"clicked on, panel still hidden", {}, 4, true, 20, {false, false, false, false, true}},
        {"clicked off the last one", {true, false, false, false, false, false}, 0, false, 0, {}},
        {"clicked off, another stays",
         {true, true, false, false, false, false},
         0,
         false,
         20,
         {false, true, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDefaultDockStyle style;
        style.Tag = 0x7;  // other bits are left alone
        std::array<bool, 6> checks{};
        checks.fill(true);
        UpdateAnalyzeChecks(checks, c.visible, c.sender, c.senderCheck, &style);
        EXPECT_EQ(style.CaptionHeight(), c.captionHeight);
        EXPECT_EQ(checks, c.checks);
        EXPECT_EQ(style.Tag & 0xFFFF, 0x7);
    }
}

TEST(DockedWindows, CaptionFlagReportsOnlyAChange) {
    TDefaultDockStyle style;
    std::array<bool, 6> checks{};
    const std::array<bool, 6> none{};
    std::array<bool, 6> one{};
    one[3] = true;
    EXPECT_TRUE(UpdateAnalyzeChecks(checks, none, -1, false, &style));
    EXPECT_FALSE(UpdateAnalyzeChecks(checks, none, -1, false, &style));
    EXPECT_TRUE(UpdateAnalyzeChecks(checks, one, -1, false, &style));
    EXPECT_FALSE(UpdateAnalyzeChecks(checks, one, -1, false, nullptr));
    EXPECT_TRUE(checks[3]);
}

TEST(DockedWindows, StyleMetricsAndTabWidth) {
    TDefaultDockStyle style;
    EXPECT_EQ(style.TabPaneHeight(), 22);
    EXPECT_EQ(style.TabHeight(), 17);
    EXPECT_EQ(style.CaptionHeight(), 20);
    EXPECT_EQ(style.ButtonGlyph(dbkClose), 31);
    EXPECT_EQ(style.ButtonGlyph(dbkMaximize), 33);
    EXPECT_EQ(style.ButtonGlyph(dbkRestore), 34);
    EXPECT_EQ(style.ButtonGlyph(1), -1);

    // Fixed metrics that tell the bold tab font from the plain one.
    class BoldWider : public TTextMetrics {
    public:
        int TextWidth(const TFont& font, std::string_view text) const override {
            return Utf8Length(text) * ((font.Style & fsBold) != 0 ? 9 : 7);
        }
        TFontMetrics Metrics(const TFont&) const override { return {}; }
    } metrics;
    // "Генератор" is 9 characters, 11 with "AA".
    EXPECT_EQ(style.TabWidth("Генератор", disNormal, metrics), 11 * 7 + 16);
    EXPECT_EQ(style.TabWidth("Генератор", disHot, metrics), 11 * 7 + 16);
    EXPECT_EQ(style.TabWidth("Генератор", disActive, metrics), 11 * 9 + 16);
    EXPECT_EQ(style.TabWidth("Генератор", disFocused, metrics), 11 * 9 + 16);
    EXPECT_EQ(style.TabWidth("", disNormal, metrics), 2 * 7 + 16);
}

// Seven tabs at the main window's first-start width get less than their width: the
// caption is cut at a letter and ends with "…" inside the tab; with room it is whole.
TEST(DockedWindows, ASqueezedTabsCaptionEndsWithAnEllipsis) {
    TDefaultDockStyle style;
    const std::string caption = "Сравнение цилиндров";
    const std::string ellipsis = "\u2026";
    const auto drawn = [&](int right, int state) {
        TRecordingCanvas canvas(400, 22);
        style.DrawTab(canvas, {0, 5, right, 22}, caption, state);
        for (const TCanvasRecord& r : canvas.Records())
            if (r.Kind == TRecordKind::Text) return r;
        return TCanvasRecord{};
    };
    for (const int state : {disNormal, disActive}) {
        SCOPED_TRACE(state);
        EXPECT_EQ(drawn(300, state).Text, caption);
        for (const int right : {40, 90, 120}) {
            SCOPED_TRACE(right);
            const TCanvasRecord r = drawn(right, state);
            ASSERT_GT(r.Text.size(), ellipsis.size());
            EXPECT_EQ(r.Text.substr(r.Text.size() - ellipsis.size()), ellipsis);
            const std::string kept = r.Text.substr(0, r.Text.size() - ellipsis.size());
            EXPECT_EQ(caption.compare(0, kept.size(), kept), 0) << r.Text;
            EXPECT_GE(r.Points[0].X, 0);
            EXPECT_LE(r.Points[0].X + r.Corner.cx, right) << r.Text;
        }
    }
}

// The same squeezed tabs measured in the installed proportional fonts, where letters differ
// in width: at every width a tab may get, each caption is cut between two letters (never
// inside one's UTF-8 bytes) and fits. Besides the panels' captions, captions of letters
// wider than the mark a broken letter would show as, where a cut inside one would fit first.
TEST(DockedWindows, ASqueezedCaptionIsCutBetweenLettersInARealFont) {
    const TQtTextMetrics fonts;
    const TScopedTextMetrics real(fonts);
    TDefaultDockStyle style;
    const std::string ellipsis = "\u2026";
    std::vector<std::string> captions(std::begin(kDockPanelCaptions), std::end(kDockPanelCaptions));
    captions.insert(captions.end(), {"Шум Щётки", "ЖШЩЮ шщжю"});
    for (const std::string& caption : captions) {
        const std::string whole = caption;
        for (const int state : {disNormal, disActive}) {
            SCOPED_TRACE(whole + (state == disActive ? " active" : ""));
            const int full = style.TabWidth(whole, state, fonts);
            for (int right = 20; right <= full; ++right) {
                TRecordingCanvas canvas(full + 10, 22);
                style.DrawTab(canvas, {0, 5, right, 22}, whole, state);
                std::string text;
                for (const TCanvasRecord& r : canvas.Records())
                    if (r.Kind == TRecordKind::Text) text = r.Text;
                const QByteArray bytes = QByteArray::fromStdString(text);
                ASSERT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes)
                    << "cut inside a letter at " << right << ": " << text;
                if (text == whole) continue;
                ASSERT_GE(text.size(), ellipsis.size()) << right;
                EXPECT_EQ(text.substr(text.size() - ellipsis.size()), ellipsis) << right;
                EXPECT_EQ(whole.compare(0, text.size() - ellipsis.size(), text, 0,
                                        text.size() - ellipsis.size()),
                          0)
                    << text;
            }
        }
    }
}

TEST(DockedWindows, CloseRules) {
    struct Case {
        int panel;
        bool loading, destroying, allowed;
    };
    const Case cases[] = {
        {dpOsc, false, false, false}, {dpOsc, true, false, true},  {dpOsc, false, true, true},
        {dpGen, false, false, true},  {dpSpa, false, false, true}, {dpPwr, false, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelCloseAllowed(c.panel, c.loading, c.destroying), c.allowed)
            << c.panel << c.loading << c.destroying;
}

// A caption menu as the docking site builds it: the arrangement sub-menu first, then the
// commands; item 2 of a tab container holds the tabs.
struct CaptionMenu {
    TMenu menu;
    TMenuItem& Add(TMenuItem& parent, const char* name, const char* caption = "x") {
        TMenuItem& item = parent.Add(caption);
        item.Name = name;
        return item;
    }
    explicit CaptionMenu(bool tabs) {
        TMenuItem& root = menu.Items();
        TMenuItem& first = Add(root, "F000", "Dock");
        if (!tabs)
            for (const char* tag : {"0", "1", "2", "3", "4", "7"}) Add(first, tag).SetChecked(true);
        Add(root, "F001");
        TMenuItem& third = Add(root, tabs ? "tabs" : "F002", "Tabs");
        if (tabs)
            for (int i = 0; i < 3; ++i) Add(third, "");
        for (const char* c :
             {"F003", "F005", "F006", "F007", "F011", "F101", "F102", "F121", "F127", "F131"})
            Add(root, c);
    }
    std::vector<std::string> Visible() {
        std::vector<std::string> out;
        for (int i = 0; i < menu.Items().Count(); ++i)
            if (menu.Items().Items(i)->Visible()) out.push_back(menu.Items().Items(i)->Name);
        return out;
    }
};

TEST(DockedWindows, CaptionMenuOfAPanel) {
    using V = std::vector<std::string>;
    {
        CaptionMenu m(false);
        PrepareCaptionMenu(m.menu.Items(), dpSpa, false);
        EXPECT_EQ(m.Visible(), (V{"F001", "F002", "F005", "F006", "F121"}));
        EXPECT_TRUE(m.menu.OwnerDraw());
        TMenuItem& arrange = *m.menu.Items().Items(0);
        EXPECT_EQ(arrange.Caption(), "Расположить");
        EXPECT_EQ(arrange.Hint, "Выберите вариант расположения видимых панелей");
        const char* captions[] = {"По центру", "Слева", "Сверху", "Справа", "Снизу"};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(arrange.Items(i)->Caption(), captions[i]);
            EXPECT_TRUE(arrange.Items(i)->RadioItem());
            EXPECT_FALSE(arrange.Items(i)->Checked());
        }
        EXPECT_EQ(arrange.Items(1)->Hint, "Текущая панель займет всю левую часть окна");
        // An unknown tag keeps its caption but loses its check.
        EXPECT_EQ(arrange.Items(5)->Caption(), "x");
        EXPECT_FALSE(arrange.Items(5)->Checked());
    }
    {
        // The oscilloscope cannot be closed: no close entry at all.
        CaptionMenu m(false);
        PrepareCaptionMenu(m.menu.Items(), dpOsc, false);
        EXPECT_EQ(m.Visible(), (V{"F002", "F005", "F006"}));
    }
    {
        CaptionMenu m(true);
        PrepareCaptionMenu(m.menu.Items(), dpCpx, true);
        TMenuItem& tabs = *m.menu.Items().Items(2);
        EXPECT_EQ(tabs.Caption(), "Закладки");
        EXPECT_EQ(tabs.Hint, "Выберите текущую закладку");
        for (int i = 0; i < tabs.Count(); ++i) EXPECT_TRUE(tabs.Items(i)->RadioItem());
        EXPECT_EQ(m.menu.Items().Items(0)->Caption(), "Dock");
    }
}

}  // namespace
}  // namespace vx
