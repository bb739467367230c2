/*
 * Formats messages with its own small set of % codes and sends them to a log file or to stdout.
 * log() opens the file when it first needs it, builds the whole text in memory, then writes and
 * flushes it before returning. No line break is added, so the caller's format has to contain it.
 * The path can change only while no file is open, which reset() brings about.
 */
#include "engine/core/Logger.h"

#include <cstdarg>

#include "engine/core/Float3.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3D.h"

namespace {

const char kDefaultPath[] = "log.txt";

// Appends printf-style text; a piece longer than the 100-character buffer
// is formatted again at its full size.
void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void appendf(std::string& out, const char* format, ...) {
    char buffer[100];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    // n leaves out the terminating zero, so 99 characters fit and 100 take the second pass.
    if (static_cast<size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<size_t>(n));
        return;
    }
    const size_t start = out.size();
    // One byte extra for the terminating zero vsnprintf writes; the last resize drops it.
    out.resize(start + static_cast<size_t>(n) + 1);
    // The first pass used up the argument list, so it is started afresh.
    va_start(args, format);
    std::vsnprintf(&out[start], static_cast<size_t>(n) + 1, format, args);
    va_end(args);
    out.resize(start + static_cast<size_t>(n));
}

}  // namespace

Logger::Logger() : file_(nullptr), path_(kDefaultPath), toFile_(1), enabled_(1) {}

Logger::~Logger() { closeFile(); }

void Logger::closeFile() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void Logger::reset() {
    closeFile();
    path_ = kDefaultPath;
    toFile_ = 1;
    enabled_ = 1;
}

void Logger::setOutput(uint8_t toFile, const char* path) {
    toFile_ = toFile;
    // An open file keeps its path. Switching to stdout does not close it, and switching back
    // continues in the same file.
    if (!file_ && path && *path) path_ = path;
}

void Logger::log(const char* format, ...) {
    if (enabled_ != 1 || !format || !*format) return;
    if (toFile_ == 1 && !file_) {
        file_ = std::fopen(path_.c_str(), "a");
        // The message is dropped, and the next call tries to open the file again.
        if (!file_) return;
    }

    std::string text;
    va_list args;
    va_start(args, format);
    for (size_t i = 0; format[i] != '\0'; ++i) {
        const char ch = format[i];
        // A code is one character long, with no width or precision: "%.2f" prints ".2f" and takes
        // no argument, so later codes would read the wrong ones.
        if (i == 0 || format[i - 1] != '%') {
            if (ch != '%') text.push_back(ch);
            continue;
        }
        switch (ch) {
            case '3': {
                const ORVA_Float3* p = va_arg(args, const ORVA_Float3*);
                if (p) {
                    appendf(text, "(%f, %f, %f)", static_cast<double>(p->x), static_cast<double>(p->y),
                            static_cast<double>(p->z));
                } else {
                    text += "(ORVA_Float3 - null)";
                }
                break;
            }
            case 'v': {
                const Math::Vector3D* p = va_arg(args, const Math::Vector3D*);
                if (p) {
                    appendf(text, "(%f, %f, %f)", static_cast<double>(p->x), static_cast<double>(p->y),
                            static_cast<double>(p->z));
                } else {
                    text += "(Math::Vector3D - null)";
                }
                break;
            }
            case 'q': {
                const Math::Quaternion* p = va_arg(args, const Math::Quaternion*);
                if (p) {
                    // w is printed first, ahead of x, y and z.
                    appendf(text, "(%f, %f, %f, %f)", static_cast<double>(p->w), static_cast<double>(p->x),
                            static_cast<double>(p->y), static_cast<double>(p->z));
                } else {
                    text += "(Math::Quaternion - null)";
                }
                break;
            }
            case 's': {
                const char* p = va_arg(args, const char*);
                text += p ? p : "(string - null)";
                break;
            }
            case 'd': appendf(text, "%d", va_arg(args, int32_t)); break;
            // Reads an unsigned 32-bit value, not a long.
            case 'l': appendf(text, "%u", va_arg(args, uint32_t)); break;
            case 'x': appendf(text, "0x%08x", va_arg(args, uint32_t)); break;
            // A float passed through the ellipsis arrives as double, and a char as int, hence the
            // types read here and below.
            case 'f': appendf(text, "%f", va_arg(args, double)); break;
            case 'c': text.push_back(static_cast<char>(va_arg(args, int) & 0xFF)); break;
            // An unknown code prints its own character and takes no argument.
            default: text.push_back(ch); break;
        }
    }
    va_end(args);

    if (toFile_ == 1) {
        // Written by length, so a zero byte from %c does not cut the message short.
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fflush(file_);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}
