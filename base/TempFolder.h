// A fresh temporary folder, removed with everything in it when this object
// goes: a test's scratch space, or the harness's data folder when none is
// given.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

class TempFolder {
public:
    explicit TempFolder(std::string_view prefix = "fendry-test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        const char* made = ::mkdtemp(pattern.data());
        if (!made) {
            std::fprintf(stderr, "cannot make a temporary folder %s\n", pattern.c_str());
            std::abort();
        }
        path = made;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};
