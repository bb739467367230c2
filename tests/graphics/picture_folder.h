#pragma once
// A fixture with a fresh temporary folder per test, for picture files that
// tests write and read back; the folder goes at the end of the test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/graphics/picture_samples.h"

namespace picturetest {

class PictureFolder : public testing::Test {
protected:
    // prefix: the start of the folder's name, which tells whose a left-over
    // folder is.
    explicit PictureFolder(const char* prefix) : prefix_(prefix) {}

    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix_ + "-XXXXXX")).string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::string write(const std::string& name, const samples::Bytes& data) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        return path(name);
    }
    samples::Bytes read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return samples::Bytes(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path dir;

private:
    std::string prefix_;
};

}  // namespace picturetest
