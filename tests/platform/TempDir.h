// A fresh folder under the system's temporary folder, removed with its contents.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vx::test {

// Makes a uniquely named folder when constructed and deletes the whole tree when destroyed, so a
// test needs no clean-up even when an ASSERT returns early. The folder belongs to one object,
// hence no copying: a second owner would delete it too.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vxtest.XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place; on failure path_ stays empty and
        // the destructor removes nothing.
        if (::mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, without a trailing '/'.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    static void WriteBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Names in the folder, sorted.
    std::string Listing() const {
        std::string out;
        std::vector<std::string> names;
        // The iterator's order is unspecified, so names are sorted before joining: files b and a
        // give "a;b;".
        for (const auto& e : std::filesystem::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const auto& n : names) out += n + ";";
        return out;
    }

private:
    std::string path_;
};

}  // namespace vx::test
