#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The user's 32 custom colours, kept in "custcolo.dat" in the data folder: one line "$%.8x" per
// colour in slot order. -1 marks an empty slot.
class TColorList
{
public:
    static constexpr int kSlots = 32;

    TColorList();

    int32_t Get(int slot) const { return m_slots.at(slot); }
    void Put(int slot, int32_t color) { m_slots.at(slot) = color; }
    int Count() const;
    void Clear();
    // The slot of the colour if a slot holds it already; otherwise the colour goes into the first
    // empty slot, or into the preferred one when none is empty.
    int Add(int32_t color, int preferredSlot);

    // A missing file leaves every slot empty; lines that denote no colour of 0 or more are skipped.
    void LoadFromFile(const QString &path);
    // Replaces the file safely: a failed write leaves the old one.
    void SaveToFile(const QString &path) const;
    // Fills the slots from the colour dialog's custom colours ("name=hexvalue" lines).
    void RefreshFromCustomColors(const QString &text);

private:
    std::array<int32_t, kSlots> m_slots;
};

// The program's custom colour list, loaded from the data folder at its first use.
TColorList &CustomColorList();
// Writes the list back to the data folder if it was ever used.
void SaveCustomColorList();
