// SPDX-License-Identifier: MIT

#pragma once

// The slots of a character set: which hold characters loaded as they are (fixed), which are
// kept empty for the user's own use (reserved), which the conversion filled (new) and which
// are free. A character's number is its slot, so one value says what every slot holds: the
// conversion fills it, and the exports, the sheet and the window read it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessel/blocks.h"
#include "tessel/errors.h"

namespace tessel {

// Slots first..last, both included.
struct SlotRange {
    int first = 0;
    int last = 0;

    int count() const { return last - first + 1; }
    bool contains(int slot) const { return slot >= first && slot <= last; }
    friend bool operator==(const SlotRange&, const SlotRange&) = default;
};

// What a slot holds.
enum class SlotUse : std::uint8_t {
    Free,      // nothing yet: zero bytes in the files, left for more characters
    Reserved,  // kept empty: zero bytes in the files, and no block points there
    Fixed,     // a character loaded as it is, never changed
    New,       // a character the conversion made
};

// Characters loaded as they are, at slots slot .. slot + patterns.size() - 1.
struct FixedCharacters {
    std::vector<Pattern> patterns;
    int slot = 0;

    bool empty() const { return patterns.empty(); }
    SlotRange range() const { return {slot, slot + static_cast<int>(patterns.size()) - 1}; }
    friend bool operator==(const FixedCharacters&, const FixedCharacters&) = default;
};

class CharsetSlots {
  public:
    CharsetSlots() = default;
    // A set of size slots, all free.
    explicit CharsetSlots(int size);

    int size() const { return static_cast<int>(_use.size()); }
    // Free for a slot outside the set.
    SlotUse use(int slot) const {
        return slot >= 0 && slot < size() ? _use[static_cast<std::size_t>(slot)] : SlotUse::Free;
    }
    bool is(int slot, SlotUse use) const { return this->use(slot) == use; }
    void set(int slot, SlotUse use);

    int count(SlotUse use) const;
    // Whether any slot is fixed or reserved: the set is not the conversion's alone.
    bool planned() const { return count(SlotUse::Fixed) + count(SlotUse::Reserved) > 0; }
    // One past the highest fixed or new slot: the slots the character set file holds.
    int span() const;
    // The runs of slots of this use, in ascending order.
    std::vector<SlotRange> ranges(SlotUse use) const;
    // The lowest free slot at or after `from`; -1 when there is none.
    int next_free(int from = 0) const;

    friend bool operator==(const CharsetSlots&, const CharsetSlots&) = default;

  private:
    std::vector<SlotUse> _use;
};

// A set of fixed characters and reserved slots that cannot be: the front ends word it
// themselves from the kind and the numbers.
class SlotPlanError : public ConversionError {
  public:
    enum class Kind {
        FixedOutside,     // count fixed characters from slot do not fit in size slots
        ReservedOutside,  // a reserved range (range) leaves the set of size slots
        Overlap,          // slot is both reserved and fixed
        NoRoom,           // every slot reserved, no fixed character
    };
    SlotPlanError(Kind kind, std::string message, int size, int slot = 0, int count = 0,
                  SlotRange range = {})
        : ConversionError(std::move(message)),
          kind(kind),
          size(size),
          slot(slot),
          count(count),
          range(range) {}

    Kind kind;
    int size;
    int slot;
    int count;
    SlotRange range;
};

// The slots of a set of `size` slots with these fixed characters and reserved ranges (which
// may overlap each other); throws SlotPlanError when they cannot be.
CharsetSlots plan_slots(int size, const FixedCharacters& fixed,
                        std::span<const SlotRange> reserved);

// "A-B[,C-D…]": ranges of slots, a range of one slot also as "A"; white space around the
// numbers allowed. Nothing for any other text (the numbers are not checked against a set).
std::optional<std::vector<SlotRange>> parse_slot_ranges(std::string_view text);
// The ranges as parse_slot_ranges reads them: "0-63,128-191", a range of one slot as "5".
std::string slot_ranges_text(std::span<const SlotRange> ranges);

// What a conversion made of the set, as the front ends say it: "64 fixed (slots 0-63),
// 150 new, 42 free", with "32 reserved (slots 224-255)" after the fixed characters when
// there are any, and "; 1 colour per character" with one colour per character.
std::string slots_summary(const CharsetSlots& slots, bool char_colour);

}  // namespace tessel
