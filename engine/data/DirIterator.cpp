/*
 * Steps through a directory listing one entry ahead of the caller. open fetches the first entry,
 * the first next merely hands it out, and later calls fetch more. hasEntry_ tells the accessors
 * whether entry_ counts, and reset returns everything to the closed state.
 */
#include "engine/data/DirIterator.h"

DirIterator::DirIterator() { reset(); }

DirIterator::~DirIterator() { reset(); }

void DirIterator::reset() {
    extensionText_.clear();
    directory_.clear();
    fullPathText_.clear();
    firstPending_ = 1;
    hasEntry_ = 0;
    entry_ = os::DirEntry();
    listing_.close();
}

void DirIterator::close() { reset(); }

bool DirIterator::open(const char* directory) {
    reset();
    if (!directory || !*directory) return false;
    // The host's listing is started and its first entry taken at once, as
    // the first-entry search of the file-search interface does.
    if (!listing_.open(directory) || !listing_.next(&entry_)) {
        reset();
        return false;
    }
    hasEntry_ = 1;
    directory_ = directory;
    return true;
}

bool DirIterator::next() {
    if (!listing_.isOpen()) {
        hasEntry_ = 0;
        return false;
    }
    // open has already fetched this entry; reading the listing here would skip it.
    if (firstPending_ == 1) {
        firstPending_ = 0;
        hasEntry_ = 1;
        return true;
    }
    // Blanked first so that nothing from the previous entry stays in it.
    entry_ = os::DirEntry();
    hasEntry_ = listing_.next(&entry_) ? 1 : 0;
    return hasEntry_ == 1;
}

const char* DirIterator::name() const { return hasEntry_ == 1 ? entry_.name.c_str() : ""; }

bool DirIterator::isFile() const { return hasEntry_ != 1 || !entry_.isDirectory; }

uint32_t DirIterator::size() const {
    if (hasEntry_ != 1 || entry_.isDirectory) return 0;
    return static_cast<uint32_t>(entry_.size & 0xFFFFFFFFu);
}

std::string DirIterator::fullPath() {
    fullPathText_.clear();
    if (hasEntry_ != 1) return fullPathText_;
    fullPathText_ = directory_ + "\\" + entry_.name;
    return fullPathText_;
}

std::string DirIterator::extension() {
    extensionText_.clear();
    const std::string n = name();
    if (n.size() < 2) return extensionText_;
    const size_t dot = n.rfind('.');
    // "a.tar.gz" gives "gz", while ".profile" gives "". A name ending in a dot passes this test
    // and also yields "".
    if (dot == std::string::npos || dot == 0) return extensionText_;
    extensionText_ = n.substr(dot + 1);
    return extensionText_;
}
