// SPDX-License-Identifier: MIT

#include "tessel/charset_slots.h"

#include <algorithm>

#include "tessel/text.h"

namespace tessel {

namespace {

// Keeps a table with one use per slot of a character set and plans, queries and describes it. Text
// such as "0-63,128" is parsed into slot ranges, which can be handed to plan_slots; that checks
// them, marks fixed slots and then reserved ones, and throws SlotPlanError if they do not fit
// together. The resulting CharsetSlots answers counts, runs and free-slot searches by scanning its
// table, and the summary is built from those answers.
std::string range_text(const SlotRange& range) {
    std::string text = std::to_string(range.first);
    if (range.last != range.first) {
        text += '-';
        text += std::to_string(range.last);
    }
    return text;
}

// A whole number of at most six digits, white space around it allowed.
std::optional<int> parse_slot(std::string_view text) {
    text = strip_blanks(text);
    // Six digits keep the value at 999999 or less, so the sum below cannot overflow an int. A sign
    // is not a digit, so negative numbers are refused too.
    constexpr std::size_t MOST_DIGITS = 6;
    if (text.empty() || text.size() > MOST_DIGITS ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    return value;
}

// "64 fixed (slots 0-63)": a count, and where when there are any.
std::string counted(int count, std::string_view what, const std::vector<SlotRange>& where) {
    std::string text = std::to_string(count) + " " + std::string(what);
    if (where.empty()) return text;
    return text + " (" + (count == 1 ? "slot " : "slots ") + slot_ranges_text(where) + ")";
}

}  // namespace

// A negative size gives an empty table.
CharsetSlots::CharsetSlots(int size) : _use(static_cast<std::size_t>(std::max(size, 0))) {}

// A slot outside the table is ignored without a report, so a caller that must know has to check
// the range first, as plan_slots does.
void CharsetSlots::set(int slot, SlotUse use) {
    if (slot >= 0 && slot < size()) _use[static_cast<std::size_t>(slot)] = use;
}

int CharsetSlots::count(SlotUse use) const {
    return static_cast<int>(std::count(_use.begin(), _use.end(), use));
}

// One past the highest Fixed or New slot, or 0 if there is none. Reserved slots do not count: with
// Fixed 0-3, New 10 and Reserved 20 the span is 11.
int CharsetSlots::span() const {
    for (int slot = size() - 1; slot >= 0; --slot)
        if (is(slot, SlotUse::Fixed) || is(slot, SlotUse::New)) return slot + 1;
    return 0;
}

std::vector<SlotRange> CharsetSlots::ranges(SlotUse use) const {
    std::vector<SlotRange> found;
    for (int slot = 0; slot < size(); ++slot) {
        if (!is(slot, use)) continue;
        // A slot directly after the last run extends it, otherwise it opens a new one: slots 0, 1,
        // 2 and 5 give 0-2 and 5. The runs therefore come out ascending and never touch.
        if (!found.empty() && found.back().last == slot - 1)
            found.back().last = slot;
        else
            found.push_back({slot, slot});
    }
    return found;
}

// The search includes from itself; a negative from starts at slot 0, and -1 means no free slot is
// left.
int CharsetSlots::next_free(int from) const {
    for (int slot = std::max(from, 0); slot < size(); ++slot)
        if (is(slot, SlotUse::Free)) return slot;
    return -1;
}

CharsetSlots plan_slots(int size, const FixedCharacters& fixed,
                        std::span<const SlotRange> reserved) {
    CharsetSlots slots(size);
    const int count = static_cast<int>(fixed.patterns.size());
    // Subtracting instead of adding slot and count avoids overflow for a huge slot. With size 256
    // and slot 250, six characters fit and seven do not; a slot of 300 is capped to 256, which
    // leaves room for none.
    if (count > 0 && (fixed.slot < 0 || count > size - std::min(fixed.slot, size)))
        throw SlotPlanError(SlotPlanError::Kind::FixedOutside,
                            std::to_string(count) + " fixed characters from slot " +
                                std::to_string(fixed.slot) + " do not fit in a set of " +
                                std::to_string(size) + " slots.",
                            size, fixed.slot, count);
    // Every range is checked before any slot is marked, because set would silently drop slots
    // outside the table.
    for (const SlotRange& range : reserved)
        if (range.first < 0 || range.first > range.last || range.last >= size)
            throw SlotPlanError(SlotPlanError::Kind::ReservedOutside,
                                "Reserved slots must lie within 0-" + std::to_string(size - 1) +
                                    " (got " + range_text(range) + ").",
                                size, 0, 0, range);
    // Fixed slots go in first so that the reserved pass can detect a clash with them. Reserved
    // ranges may overlap each other; the slot is just marked again.
    for (int k = 0; k < count; ++k)
        slots.set(fixed.slot + k, SlotUse::Fixed);
    for (const SlotRange& range : reserved)
        for (int slot = range.first; slot <= range.last; ++slot) {
            if (slots.is(slot, SlotUse::Fixed))
                throw SlotPlanError(
                    SlotPlanError::Kind::Overlap,
                    "Slot " + std::to_string(slot) + " is reserved and holds a fixed character.",
                    size, slot);
            slots.set(slot, SlotUse::Reserved);
        }
    // Only a plan without fixed characters fails here; with some, a set that has no free slot left
    // is accepted.
    if (count == 0 && slots.count(SlotUse::Reserved) == size)
        throw SlotPlanError(SlotPlanError::Kind::NoRoom,
                            "The reserved slots leave no slot for the picture.", size);
    return slots;
}

// Returns nothing if any piece is malformed, including an empty text, a trailing comma, "9-3" or
// "1-2-3". Ranges keep their given order, unmerged, and are not compared with a set's size;
// plan_slots does that.
std::optional<std::vector<SlotRange>> parse_slot_ranges(std::string_view text) {
    std::vector<SlotRange> ranges;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view piece = text.substr(0, comma);
        const std::size_t dash = piece.find('-');
        const auto first = parse_slot(piece.substr(0, dash));
        const auto last =
            dash == std::string_view::npos ? first : parse_slot(piece.substr(dash + 1));
        if (!first || !last || *last < *first) return std::nullopt;
        ranges.push_back({*first, *last});
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return ranges;
}

// Writes the form parse_slot_ranges reads, except that an empty list gives an empty text, which
// the parser refuses.
std::string slot_ranges_text(std::span<const SlotRange> ranges) {
    std::string text;
    for (const SlotRange& range : ranges) {
        if (!text.empty()) text += ',';
        text += range_text(range);
    }
    return text;
}

// Fixed and reserved parts appear only when present, new and free even at zero: "64 fixed (slots
// 0-63), 0 new, 192 free".
std::string slots_summary(const CharsetSlots& slots, bool char_colour) {
    std::vector<std::string> parts;
    if (const int fixed = slots.count(SlotUse::Fixed))
        parts.push_back(counted(fixed, "fixed", slots.ranges(SlotUse::Fixed)));
    if (const int reserved = slots.count(SlotUse::Reserved))
        parts.push_back(counted(reserved, "reserved", slots.ranges(SlotUse::Reserved)));
    parts.push_back(std::to_string(slots.count(SlotUse::New)) + " new");
    parts.push_back(std::to_string(slots.count(SlotUse::Free)) + " free");
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += ", ";
        text += part;
    }
    return char_colour ? text + "; 1 colour per character" : text;
}

}  // namespace tessel
