/*
 * Keeps each window's table of measured text rectangles in step with font changes across the
 * process. FontsChanged bumps one shared atomic counter, and each table keeps its own copy of that
 * counter. Before every look-up or store, the table compares the two and empties itself when they
 * differ.
 */
#include "ui/TextExtentCache.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace ui {

namespace {

// Fonts may be registered while another thread's window measures.
std::atomic<unsigned>& fontGeneration() {
    static std::atomic<unsigned> generation{0};
    return generation;
}

}  // namespace

void TextExtentCache::FontsChanged() { ++fontGeneration(); }

size_t TextExtentCache::KeyHash::operator()(const Key& key) const {
    size_t h = std::hash<std::wstring>()(key.text);
    const auto mix = [&h](size_t v) { h ^= v + 0x9e3779b9u + (h << 6) + (h >> 2); };
    mix(static_cast<size_t>(reinterpret_cast<uintptr_t>(key.font)));
    mix(key.style);
    mix(key.tagged ? 1u : 0u);
    mix(static_cast<size_t>(key.width));
    mix(static_cast<size_t>(key.height));
    return h;
}

void TextExtentCache::DropIfFontsChanged() {
    const unsigned now = fontGeneration().load();
    if (fontGeneration_ == now) return;
    entries_.clear();
    fontGeneration_ = now;
}

bool TextExtentCache::Find(const Key& key, RECT& measured) {
    DropIfFontsChanged();
    const auto found = entries_.find(key);
    if (found == entries_.end()) return false;
    measured = found->second;
    return true;
}

void TextExtentCache::Store(Key key, const RECT& measured) {
    DropIfFontsChanged();
    // A full table is emptied as a whole rather than losing single entries, and the new entry then
    // goes into the empty table.
    if (entries_.size() >= kMaxEntries) entries_.clear();
    entries_[std::move(key)] = measured;
}

}  // namespace ui
