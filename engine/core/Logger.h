#pragma once
// Diagnostic text with the logger's own directives, appended to a log file
// ("log.txt" unless set) or printed to standard output. Adds nothing of its
// own: no time stamp, level or line end.
//
// A character right after a '%' is a directive:
//   3  ORVA_Float3*       "(x, y, z)" with "%f" each, "(ORVA_Float3 - null)"
//   v  Math::Vector3D*    the same, "(Math::Vector3D - null)"
//   q  Math::Quaternion*  "(w, x, y, z)", "(Math::Quaternion - null)"
//   s  const char*        the text, "(string - null)"
//   d  int32_t            "%d"
//   l  uint32_t           unsigned decimal
//   x  uint32_t           "0x%08x"
//   f  double             "%f"
//   c  int                its low byte
//   any other character (a '%' too) adds itself and takes no argument.
// A '%' that is not itself a directive adds nothing.
#include <cstdint>
#include <cstdio>
#include <string>

class Logger {
public:
    Logger();
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Closes the file; path "log.txt", to file, enabled.
    void reset();
    void enable() { enabled_ = 1; }
    void disable() { enabled_ = 0; }
    // Stored unchanged: only 1 writes to the file.
    void setToFile(uint8_t flag) { toFile_ = flag; }
    // Stores the flag; replaces the path by a non-empty one while no file is open.
    void setOutput(uint8_t toFile, const char* path);
    void log(const char* format, ...);

private:
    void closeFile();

    std::FILE* file_;
    std::string path_;
    uint8_t toFile_;
    uint8_t enabled_;
};
