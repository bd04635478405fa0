// The recording canvas and the picture exports fed by it.
#include <gtest/gtest.h>
#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <fstream>

#include "ToolkitTestUtil.h"
#include "toolkit/Bitmap.h"
#include "toolkit/GeneralCanvas.h"
#include "toolkit/Metafile.h"

namespace vx {
namespace {

// Reads four bytes, lowest first. The top byte is widened to unsigned before the shift, because as
// an int it could run into the sign bit. The index is not checked, so at + 3 must lie inside the
// vector.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// For fields that may be negative, such as bounds and text positions.
std::int32_t I32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::int32_t>(U32(b, at));
}

// The same drawing on any canvas: every kind of call.
void DrawScene(TCanvas& c) {
    // Pen, brush and font settings carry over from call to call, so the order of the lines is part
    // of the picture. The tests below read single pixels and look for record types and SVG
    // fragments that come from particular calls here; moving or dropping one means checking them.
    c.Brush.Color = clWhite;
    c.FillRect(Rect(0, 0, 200, 120));
    c.Pen.Color = clBlue;
    c.MoveTo(10, 10);
    c.LineTo(190, 10);
    const TPoint zig[] = {{10, 20}, {30, 40}, {50, 20}, {70, 40}};
    c.Pen.Style = psDot;
    c.Polyline(zig);
    c.Pen.Style = psSolid;
    c.Pen.Width = 3;
    c.Brush.Color = clYellow;
    // Its middle, (100, 35), is read back from the rendered SVG as yellow.
    c.Rectangle(80, 20, 120, 50);
    c.Pen.Width = 1;
    c.Ellipse(130, 20, 170, 50);
    c.RoundRect(10, 60, 60, 90, 10, 10);
    c.Pie(70, 60, 110, 100, 110, 80, 90, 60);
    const TPoint tri[] = {{130, 60}, {170, 60}, {150, 95}};
    c.Brush.Color = clLime;
    c.Polygon(tri);
    c.SetPixel(5, 5, clRed);
    c.Font.Name = "Arial";
    c.Font.Color = clMaroon;
    c.Brush.Style = bsClear;
    // Mixes Cyrillic, Greek and the markup characters, so that encoding and XML escaping are both
    // exercised.
    c.TextOut(10, 95, "Угол Δ <&> 5°");
    c.Font = CreateRotatedFont(c.Font, 90);
    c.TextOut(185, 110, "up");
    // Puts the text back to level before the clipped line below.
    c.Font.Orientation = 0;
    c.SetClipRect(Rect(100, 100, 150, 115));
    c.Brush.Style = bsSolid;
    c.Brush.Color = clAqua;
    c.TextOut(100, 100, "clipped text that runs on");
    c.RemoveClip();
    FillCanvasRectAlpha(c, Rect(0, 0, 60, 30), clRed, 70);
    // The sprite is fuchsia but for one black pixel. It is drawn twice: stretched to 12 by 12 with
    // fuchsia see-through, then at its own size with the fuchsia showing.
    TBitmap sprite(6, 6, clFuchsia);
    sprite.SetPixel(2, 2, clBlack);
    c.DrawTransparent(Bounds(180, 60, 12, 12), sprite, sprite.BoundsRect(), clFuchsia);
    c.Draw(180, 80, sprite);
    // The one call that needs a raster operation other than copying. It comes last, so nothing has
    // to set the mode back.
    c.Pen.Mode = pmNotXor;
    c.MoveTo(0, 119);
    c.LineTo(200, 119);
}

TEST(RecordingCanvas, RecordsCallsWithTheirState) {
    TRecordingCanvas rec(100, 100);
    rec.Pen.Color = clRed;
    rec.Pen.Width = 2;
    rec.MoveTo(1, 2);
    rec.LineTo(3, 4);
    rec.Brush.Style = bsClear;
    rec.Rectangle(30, 30, 10, 10);
    const auto& r = rec.Records();
    // The move leaves no record of its own; it becomes the first point of the line that follows.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].Kind, TRecordKind::Polyline);
    EXPECT_EQ(r[0].Points, (std::vector<TPoint>{{1, 2}, {3, 4}}));
    EXPECT_EQ(r[0].Pen, (TPen{clRed, 2, psSolid, pmCopy}));
    EXPECT_EQ(r[1].Kind, TRecordKind::Rectangle);
    // Drawn from (30, 30) to (10, 10), but recorded with its corners in ascending order.
    EXPECT_EQ(r[1].Rect, Rect(10, 10, 30, 30));
    EXPECT_EQ(r[1].Brush.Style, bsClear);
    // A recording has no pixels to read, so both ways of reading back report that instead of
    // making up a colour.
    EXPECT_EQ(rec.Pixel(1, 1), clNone);
    TBitmap grab;
    EXPECT_FALSE(rec.GrabImage(Rect(0, 0, 5, 5), grab));
}

TEST(RecordingCanvas, SceneOnABitmapForReview) {
    TBitmap b(200, 120);
    DrawScene(b.Canvas());
    test::SaveForReview(b, "scene");
    EXPECT_EQ(b.Pixel(100, 10), clBlue);
    // Red ends at 254, not 255, because both parts of the blend are cut down: 255 * 45875 >> 16 =
    // 178, and 30 * 255 / 100 = 76.
    EXPECT_EQ(b.Pixel(5, 5), RGB(254, 0, 0));  // the red pixel under the 70 % red fill
}

TEST(Emf, HeaderAndRecordsAreConsistent) {
    TRecordingCanvas rec(200, 120);
    DrawScene(rec);
    const std::string path = test::OutputPath("scene.emf");
    ASSERT_TRUE(SaveEmfFile(rec, path));
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> emf{std::istreambuf_iterator<char>(in), {}};
    // Stops here on a short file, since the header reads below do not check their index.
    ASSERT_GE(emf.size(), 108u);
    EXPECT_EQ(U32(emf, 0), 1u);            // EMR_HEADER
    EXPECT_EQ(U32(emf, 40), 0x464D4520u);  // " EMF"
    EXPECT_EQ(U32(emf, 44), 0x10000u);
    EXPECT_EQ(U32(emf, 48), emf.size());  // nBytes
    EXPECT_EQ(I32(emf, 8 + 8), 199);      // bounds, inclusive
    EXPECT_EQ(I32(emf, 8 + 12), 119);
    // 200 * 2540 / 96 = 5291.7, rounded to 5292; the height gives 120 * 2540 / 96 = 3175 exactly.
    EXPECT_EQ(I32(emf, 24 + 8), 5292);  // frame: 200 px at 96 per inch in 0.01 mm
    EXPECT_EQ(I32(emf, 24 + 12), 3175);
    const std::uint16_t handles = static_cast<std::uint16_t>(emf[56] | emf[57] << 8);
    // Slot 0 is reserved for the metafile itself, so more than one handle means at least one
    // object was created.
    EXPECT_GT(handles, 1);

    // Walk the records: sizes are multiples of 4 and add up to the file; the last is EOF.
    std::size_t pos = 0;
    std::uint32_t count = 0, last = 0;
    std::map<std::uint32_t, int> kinds;
    while (pos < emf.size()) {
        ASSERT_LE(pos + 8, emf.size());
        const std::uint32_t type = U32(emf, pos), size = U32(emf, pos + 4);
        // Besides being the least a record can hold, this keeps the walk moving: a size of 0 would
        // loop for ever.
        ASSERT_GE(size, 8u);
        ASSERT_EQ(size % 4, 0u) << "record " << type;
        ASSERT_LE(pos + size, emf.size());
        if (type == 82) {
            EXPECT_EQ(size, 332u);  // a font with a full LogFontPanose
        }
        if (type == 37 || type == 40) {  // select / delete: a created handle or a stock one
            const std::uint32_t h = U32(emf, pos + 8);
            // Stock objects have the top bit set; other handles must lie between 1 and the count
            // given in the header.
            EXPECT_TRUE((h & 0x80000000u) || (h > 0 && h < handles)) << h;
        }
        ++kinds[type];
        last = type;
        pos += size;
        ++count;
    }
    EXPECT_EQ(pos, emf.size());
    EXPECT_EQ(U32(emf, 52), count);            // nRecords
    EXPECT_EQ(last, 14u);                      // EMR_EOF
    EXPECT_EQ(U32(emf, emf.size() - 4), 20u);  // nSizeLast
    // Each type is owed to a call in DrawScene, for example 114 to the translucent fill and 20 to
    // the pmNotXor line. A missing type reads as 0 from the map and fails.
    for (std::uint32_t type :
         {4u /*polyline*/, 3u /*polygon*/, 43u /*rectangle*/, 42u /*ellipse*/, 44u /*roundrect*/,
          47u /*pie*/, 15u /*pixel*/, 84u /*text*/, 38u /*pen*/, 39u /*brush*/, 82u /*font*/,
          37u /*select*/, 40u /*delete*/, 30u /*clip*/, 114u /*alpha blend*/, 81u /*dib*/,
          20u /*rop2*/})
        EXPECT_GT(kinds[type], 0) << "record type " << type;
    EXPECT_EQ(kinds[33], kinds[34]);  // every SaveDC restored
}

TEST(Emf, TextRecordCarriesUtf16AndAdvances) {
    TRecordingCanvas rec(50, 20);
    rec.Brush.Style = bsClear;
    rec.TextOut(3, 4, "aΔ");
    const auto emf = RecordingToEmf(rec);
    std::size_t pos = 0;
    while (pos < emf.size() && U32(emf, pos) != 84) pos += U32(emf, pos + 4);
    ASSERT_LT(pos, emf.size());
    EXPECT_EQ(I32(emf, pos + 36), 3);  // reference point
    EXPECT_EQ(I32(emf, pos + 40), 4);
    // Counts UTF-16 units, not bytes: the text is three bytes long in UTF-8 but two units here.
    EXPECT_EQ(U32(emf, pos + 44), 2u);  // characters
    // Both offsets count from the start of the record, so pos is added before reading through
    // them.
    const std::uint32_t offString = U32(emf, pos + 48), offDx = U32(emf, pos + 72);
    EXPECT_EQ(emf[pos + offString], 'a');
    EXPECT_EQ(emf[pos + offString + 2] | emf[pos + offString + 3] << 8, 0x0394);
    EXPECT_GT(I32(emf, pos + offDx), 0);
    // Two advances of 4 bytes each must end inside the record.
    EXPECT_LE(offDx + 8, U32(emf, pos + 4));
}

TEST(Emf, EmptyRecordingIsAValidFile) {
    TRecordingCanvas rec(0, 0);
    const auto emf = RecordingToEmf(rec);
    EXPECT_EQ(U32(emf, 48), emf.size());
    // The closing record is 20 bytes long, so its type stands 20 bytes before the end.
    EXPECT_EQ(U32(emf, emf.size() - 20), 14u);
}

TEST(Svg, WrittenPictureParsesAndRenders) {
    TRecordingCanvas rec(200, 120);
    DrawScene(rec);
    const std::string path = test::OutputPath("scene.svg");
    ASSERT_TRUE(SaveSvgFile(rec, path));
    const std::string svg = RecordingToSvg(rec);
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    int elements = 0;
    // The loop also ends at a parse error, which is why the error is checked afterwards.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement) ++elements;
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GT(elements, 15);
    // Loads the saved file, while the parser above read the string, so both ways of exporting are
    // covered.
    QSvgRenderer renderer(QString::fromStdString(path));
    EXPECT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.defaultSize(), QSize(200, 120));
    // Rendered for a reviewer to set beside scene.png.
    TBitmap shown(200, 120, clWhite);
    {
        // The inner block ends the painter before the image is saved and read.
        QPainter p(&shown.Image());
        renderer.render(&p);
    }
    test::SaveForReview(shown, "scene_svg");
    EXPECT_EQ(shown.Pixel(100, 10), clBlue);
    EXPECT_EQ(shown.Pixel(100, 35), clYellow);
    EXPECT_NE(svg.find("&lt;&amp;&gt;"), std::string::npos);  // escaped text
    // The font turns 90 degrees anticlockwise, while positive SVG angles turn clockwise, hence the
    // minus.
    EXPECT_NE(svg.find("rotate(-90)"), std::string::npos);
    EXPECT_NE(svg.find("clip-path"), std::string::npos);
    EXPECT_NE(svg.find("data:image/png;base64,"), std::string::npos);
}

}  // namespace
}  // namespace vx
