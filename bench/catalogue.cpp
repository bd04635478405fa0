// The sensor catalogue at a size beyond any real one (40 categories x 250 sensors, each
// with a 24 x 24 picture) and workspace packs carrying it.
//
// Each case runs against a reference in the same run:
//   load   (LoadSensorFile)          against reading the file (ReadWholeFile)
//   save   (SaveSensorFile)          against writing the same bytes (WriteFileAtomic)
//   export (ExportPack, every sensor) against zlib alone (deflating the same stream)
//   import (ImportPack, replaceAll)  against zlib alone (inflating the pack)
//   menu   (first sensor menu: built, measured, shown and closed, 10,000 sensors)
//                                    against copying the catalogue (TSensorBox::SetData)
// Required: load and save 200 ms or less, import 500 ms or less, export at most 1.5 x
// zlib alone, the first menu 150 ms or less.
//
//   editor (sensor catalogue editor opened on the last sensor, shown and painted once)
//                                    against the deep copy of the catalogue it works on
// Required: the editor opens in 300 ms or less with these 10,000 sensors. Runs on Qt's
// offscreen platform unless QT_QPA_PLATFORM says otherwise. Files live under the folder
// given by VX_BENCH_DIR (default /tmp).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <QApplication>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench/RatioReporter.h"
#include "catalogue/CatalogueFiles.h"
#include "catalogue/Pack.h"
#include "catalogue/Zlib.h"
#include "catalogue/widgets/SensorBox.h"
#include "catalogue/widgets/SensorItem.h"
#include "catalogue/widgets/SensorSetupDialog.h"
#include "core/general/General.h"
#include "platform/Files.h"

namespace {

using namespace vx;

// At most 256 categories fit, because the index is stored as an 8-bit ID.
constexpr int kCategories = 40;
// Must not exceed 1000, or the sensor IDs built from c * 1000 + s would repeat across categories.
constexpr int kSensors = 250;
constexpr int kPicture = 24;

// A small icon: a frame, a diagonal and a fill that vary with the index, the way glyphs of
// a catalogue differ from one another.
TPicture Icon(int index) {
    // One of seven fills, from 0x102030 to 0x70E150, so it stays within 24 bits.
    const std::uint32_t fill = 0x102030u * static_cast<std::uint32_t>(index % 7 + 1);
    TPicture p(kPicture, kPicture, 0xFFFFFF);
    for (int y = 0; y < kPicture; ++y) {
        for (int x = 0; x < kPicture; ++x) {
            // The frame is tested first, so the corners, which also lie on the diagonal, take the
            // frame's colour.
            if (x == 0 || y == 0 || x == kPicture - 1 || y == kPicture - 1)
                p.SetPixel(x, y, 0x404040);
            else if ((x + y + index) % 11 == 0 || x == y)
                p.SetPixel(x, y, fill ^ static_cast<std::uint32_t>(index * 2654435761u & 0x0F0F0F));
        }
    }
    return p;
}

// Builds the same catalogue on every run, with no random part, so file sizes and times can be
// compared between runs.
TCategorys MakeCatalogue() {
    TCategorys cats(kCategories);
    for (int c = 0; c < kCategories; ++c) {
        TCategoryData& cat = cats[static_cast<std::size_t>(c)];
        cat.Name = "Категория " + std::to_string(c);
        cat.Hint = "Датчики группы " + std::to_string(c);
        cat.ID = static_cast<std::uint8_t>(c);
        cat.Picture = Icon(c);
        for (int s = 0; s < kSensors; ++s) {
            TSensorData d;
            d.Name = "Датчик " + std::to_string(c) + "." + std::to_string(s);
            d.Hint = "Линейный датчик давления, вход 0..5 В";
            TGuid g;
            // Distinct for each sensor: sensor 7 of category 3 gets 3007.
            g.D1 = static_cast<std::uint32_t>(c * 1000 + s);
            g.D2 = 0xBEEF;
            d.ID = GuidToHex(g);
            d.Category = cat.ID;
            d.Conversion = 1;
            d.MinIn = 0;
            d.MaxIn = 10 + s;
            d.MinOut = 0.5;
            d.MaxOut = 4.5;
            d.Prefix = 3;
            d.Unit = "Па";
            // The index runs from 0 to 9999 without repeating over the sensors.
            d.Picture = Icon(c * kSensors + s);
            cat.Sensors.push_back(std::move(d));
        }
    }
    return cats;
}

// A plain holder that stands as the sensor box for the pack functions. It has its own data, apart
// from World::catalogue, so a catalogue stored here leaves the source of the other cases as it
// was.
class SensorBox : public ISensorBoxLink {
public:
    const TCategorys& GetData() const override { return data; }
    void SetData(const TCategorys& d) override { data = d; }
    TCategorys data;
};

// The inputs shared by all cases: the catalogue in memory, its file, the pack and the bytes of
// both. The callbacks in box capture this, so a World must stay where it was built; W() keeps it
// as a static.
struct World {
    std::string dir;
    std::string prog;
    TCategorys catalogue = MakeCatalogue();
    TCtgrOptns options;
    TOptionBoxLink box;
    SensorBox sensorBox;
    std::string sensorFile, packFile;
    std::string sensorBytes;
    std::vector<std::uint8_t> packStream, packBytes;

    World() {
        const char* base = std::getenv("VX_BENCH_DIR");
        // The process number gives each run a folder of its own, which the destructor can delete
        // whole without touching another run's files.
        dir =
            std::string(base ? base : "/tmp") + "/vx_bench_catalogue_" + std::to_string(::getpid());
        prog = dir + "/prog/";
        ForceDir(prog + "Options/WorkSpace");
        options.resize(4);
        // Forty workspaces, 4 groups of 10, each with a settings file of 100 keys. They are
        // written to disk before the pack is exported below.
        for (int c = 0; c < 4; ++c) {
            options[static_cast<std::size_t>(c)].Name = "Окружения " + std::to_string(c);
            for (int o = 0; o < 10; ++o) {
                const std::string name =
                    "ws" + std::to_string(c) + "_" + std::to_string(o) + ".ini";
                std::string ini = "[Window]\r\n";
                for (int k = 0; k < 100; ++k)
                    ini += "Key" + std::to_string(k) + "=" + std::to_string(k * o + c) + "\r\n";
                WriteFileAtomic(prog + "Options/WorkSpace/" + name, ini);
                TOptionData opt;
                opt.Name = name;
                // Names the file just written, relative to the program folder and with
                // backslashes.
                opt.SettingsFile = ".\\Options\\WorkSpace\\" + name;
                options[static_cast<std::size_t>(c)].Options.push_back(opt);
            }
        }
        box.ProgramDir = prog;
        // Hands over the whole catalogue with every sensor ticked, ignores the list of names and
        // leaves the logic arguments as they come. The time it takes belongs to the call that
        // invokes it.
        box.OnGetPackData = [this](const std::vector<std::string>*, TCategorys& s, TSlogics&,
                                   TSensorCheck& sc, TSlogicCheck&) {
            s = catalogue;
            sc = MakeSensorCheck(s, true);
        };
        // Offers sensorBox as the place for sensors and null for logics, since this benchmark has
        // none.
        box.OnGetLinkBox = [this](ISensorBoxLink*& s, ISlogicBoxLink*& l) {
            s = &sensorBox;
            l = nullptr;
        };
        sensorFile = dir + "/Sensors.sns";
        packFile = dir + "/bench.vxp";
        // The order matters: the sensor file is saved and then read back, which gives BM_WriteFile
        // exactly the bytes that BM_Save produces. A failure ends the process, because no case
        // could be measured without these files.
        if (!SaveSensorFile(catalogue, sensorFile) || !ReadWholeFile(sensorFile, sensorBytes) ||
            !ExportPack(options, packFile, MakeOptionCheck(options, true), box, true)) {
            std::fprintf(stderr, "setup failed in %s\n", dir.c_str());
            std::exit(1);
        }
        std::string packed;
        ReadWholeFile(packFile, packed);
        packBytes.assign(packed.begin(), packed.end());
        // Both forms of the pack are kept for the zlib references: BM_InflateAlone reads the
        // compressed packBytes and BM_DeflateAlone the inflated packStream.
        InflateCapped(packBytes, packStream);
    }
    ~World() {
        std::error_code ec;
        // The error_code form is used so that a failed removal does not throw out of the
        // destructor.
        std::filesystem::remove_all(dir, ec);
    }
};

// Built at the first call and destroyed at program exit, which removes the folder. main makes that
// first call before the benchmarks run.
World& W() {
    static World w;
    return w;
}

void BM_ReadFile(benchmark::State& st) {
    std::string bytes;
    for (auto _ : st) {
        ReadWholeFile(W().sensorFile, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}
// cats lives outside the loop, so from the second round on the load starts with a catalogue that
// is already filled.
void BM_Load(benchmark::State& st) {
    TCategorys cats;
    std::uint8_t version = 0;
    for (auto _ : st) {
        if (!LoadSensorFile(cats, W().sensorFile, version)) st.SkipWithError("load failed");
    }
}
void BM_WriteFile(benchmark::State& st) {
    // A file name of its own, as in BM_Save and BM_ExportPack, so that the files which loading and
    // importing read stay as the setup left them.
    const std::string out = W().dir + "/plain.sns";
    for (auto _ : st) WriteFileAtomic(out, W().sensorBytes);
}
void BM_Save(benchmark::State& st) {
    const std::string out = W().dir + "/saved.sns";
    for (auto _ : st) {
        if (!SaveSensorFile(W().catalogue, out)) st.SkipWithError("save failed");
    }
}
// Compresses the stream taken from the prepared pack, so export's ratio to it shows what gathering
// and writing the data add to the compression.
void BM_DeflateAlone(benchmark::State& st) {
    std::vector<std::uint8_t> out;
    for (auto _ : st) DeflateBest(W().packStream, out);
}
void BM_ExportPack(benchmark::State& st) {
    const std::string out = W().dir + "/out.vxp";
    // The ticks are made once, outside the timing.
    const TOptionCheck checks = MakeOptionCheck(W().options, true);
    for (auto _ : st) {
        if (!ExportPack(W().options, out, checks, W().box, true)) st.SkipWithError("export failed");
    }
}
void BM_InflateAlone(benchmark::State& st) {
    std::vector<std::uint8_t> out;
    for (auto _ : st) InflateCapped(W().packBytes, out);
}
void BM_ImportPack(benchmark::State& st) {
    for (auto _ : st) {
        // Each round imports into empty options; making and freeing them is part of the time.
        TCtgrOptns options;
        if (!ImportPack(options, W().box, W().packFile, true, false))
            st.SkipWithError("import failed");
    }
}

// The box is reused, so each copy after the first replaces an equal catalogue.
void BM_CopyCatalogue(benchmark::State& st) {
    vx::TSensorBox box;
    for (auto _ : st) box.SetData(W().catalogue);
}
// A fresh box each round, so every menu is a first one.
void BM_FirstSensorMenu(benchmark::State& st) {
    QWidget form;
    form.resize(300, 100);
    // The form owns the item and deletes it at the end of the function.
    auto* item = new vx::TSensorItem(&form);
    item->setGeometry(10, 10, 150, 28);
    form.show();
    for (auto _ : st) {
        // Building the box and filling it are left out of the time; what remains is DropDown, the
        // check and the closing.
        st.PauseTiming();
        auto box = std::make_unique<vx::TSensorBox>();
        box->SetData(W().catalogue);
        item->SetSensorBox(box.get());
        st.ResumeTiming();
        box->DropDown(item);
        if (!box->Menu().PoppedUp()) st.SkipWithError("menu not shown");
        box->Menu().ClosePopup();
        st.PauseTiming();
        // The item lets go of the box before the box is destroyed, so it is never left with a
        // pointer to a freed one.
        item->SetSensorBox(nullptr);
        box.reset();
        // The clock must run again here, because the next round begins by pausing it.
        st.ResumeTiming();
    }
}

// Lends the editor the shared catalogue by reference. SetData drops what it is given, so nothing
// the editor hands back can change the data of the other cases.
class EditorBox : public ISensorSetupHost {
public:
    const TCategorys& GetData() const override { return W().catalogue; }
    void SetData(const TCategorys&) override {}
    std::string RestoreFile() const override { return "Sensors.def"; }
    int ImageHeight() const override { return kPicture; }
    std::string ProgramFolder() const override { return W().prog; }
};

class EditorItem : public ISensorSetupItem {
public:
    int TextWidth() const override { return 150; }
    // The last sensor of the last category, number 249 of category 39, is the one the editor opens
    // on.
    std::string SensorID() const override { return W().catalogue.back().Sensors.back().ID; }
    bool HasPowering() const override { return true; }
};

void BM_DeepCopyCatalogue(benchmark::State& st) {
    for (auto _ : st) {
        // Declared inside the loop, so freeing the copy is timed along with making it.
        TCategorys copy;
        CopyCategorys(copy, W().catalogue);
        benchmark::DoNotOptimize(copy.data());
    }
}
void BM_OpenEditor(benchmark::State& st) {
    // Constructed once, outside the timing: the figure is for opening an existing dialog, not for
    // creating its widgets in the constructor.
    static TSensorBoxSetupDialog dialog;
    EditorBox box;
    EditorItem item;
    for (auto _ : st) {
        dialog.SetSensorBox(&box);
        dialog.SetSensorItem(&item);
        if (!dialog.Start()) st.SkipWithError("editor did not open");
        // repaint draws at once, and processEvents then delivers what showing the dialog left in
        // the queue, so both fall inside the measured time.
        dialog.repaint();
        QApplication::processEvents();
        // Closing and the events it causes are not timed, but they are finished here so that they
        // do not run into the next opening.
        st.PauseTiming();
        dialog.done(0);
        QApplication::processEvents();
        st.ResumeTiming();
    }
}

// Real time is used throughout, so that waiting for the disk counts as well as processor work. The
// three repetitions supply the best and the median in the table.
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_WriteFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_DeflateAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_ExportPack)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_InflateAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_ImportPack)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_CopyCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_FirstSensorMenu)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_DeepCopyCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_OpenEditor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, which chooses its platform then. A value
    // already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds the shared data now, so that the first case to run does not carry the setup in its
    // time.
    W();
    vx::bench::NamedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each row sets exactly one of the two limits and leaves the other NaN; the requirement text
    // below relies on this. The names must equal those of the registered functions.
    struct Row {
        const char* what;
        const char* subject;
        const char* reference;
        double limitMs;     // absolute limit, or NaN
        double limitRatio;  // limit of subject/reference, or NaN
    };
    const Row rows[] = {
        {"load", "BM_Load", "BM_ReadFile", 200, NAN},
        {"save", "BM_Save", "BM_WriteFile", 200, NAN},
        {"export", "BM_ExportPack", "BM_DeflateAlone", NAN, 1.5},
        {"import", "BM_ImportPack", "BM_InflateAlone", 500, NAN},
        {"menu", "BM_FirstSensorMenu", "BM_CopyCatalogue", 150, NAN},
        {"editor", "BM_OpenEditor", "BM_DeepCopyCatalogue", 300, NAN},
    };
    std::printf("\nsensor file %zu bytes, pack %zu bytes (stream %zu)\n", W().sensorBytes.size(),
                W().packBytes.size(), W().packStream.size());
    std::printf("%-8s %12s %12s %12s %8s  %s\n", "case", "ms", "median", "reference", "ratio",
                "requirement");
    bool ok = true;
    for (const Row& r : rows) {
        const double s = reporter.Best(r.subject), ref = reporter.Best(r.reference);
        // A case that did not run has no row and does not affect the exit code.
        if (std::isnan(s)) continue;
        // A NaN limit counts as fulfilled, so only the one that is set decides. An export of 120
        // ms against 100 ms gives 1.2, within 1.5. A ratio row needs its reference run too: a NaN
        // reference makes the comparison false and the row is printed as missed.
        const bool pass = (std::isnan(r.limitMs) || s <= r.limitMs) &&
                          (std::isnan(r.limitRatio) || s / ref <= r.limitRatio);
        ok = ok && pass;
        char req[64];
        if (!std::isnan(r.limitMs))
            std::snprintf(req, sizeof req, "<= %.0f ms", r.limitMs);
        else
            std::snprintf(req, sizeof req, "<= %.1f x reference", r.limitRatio);
        std::printf("%-8s %12.2f %12.2f %12.2f %8.2f  %s %s\n", r.what, s,
                    reporter.Median(r.subject), ref, s / ref, req, pass ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    // One missed row is enough for exit code 1.
    return ok ? 0 : 1;
}
