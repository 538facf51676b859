#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// An image recorded record by record with libUEMF's record builders, on a
// reference device of 96 pixels per inch, so that one logical unit of the
// default mapping is one pixel of an image drawn at its own size.
class EmfBuilder {
public:
    EmfBuilder(int32_t width, int32_t height);
    ~EmfBuilder();
    EmfBuilder(const EmfBuilder&) = delete;
    EmfBuilder& operator=(const EmfBuilder&) = delete;

    // Takes a record that a libUEMF builder made (and frees it).
    EmfBuilder& Add(char* record);
    // A record written word by word: type, then the fields (the size is added).
    EmfBuilder& AddWords(uint32_t type, std::initializer_list<uint32_t> fields);

    // Objects made and selected at once; colours are 0xRRGGBB.
    EmfBuilder& Pen(uint32_t style, int32_t width, uint32_t rgb);
    EmfBuilder& ExtPen(uint32_t style, uint32_t width, uint32_t rgb);
    EmfBuilder& Brush(uint32_t rgb);
    EmfBuilder& NullPen();
    EmfBuilder& Font(int32_t height, const std::string& face, int32_t escapement = 0);
    EmfBuilder& Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Wide text at the reference point, each character at its advance.
    EmfBuilder& Text(int32_t x, int32_t y, const std::u16string& text, const std::vector<uint32_t>& advances,
                     uint32_t options = 0);

    void* Handles() const { return handles_; }
    std::vector<uint8_t> Finish();

private:
    std::vector<uint8_t> bytes_;
    uint32_t records_ = 0;
    void* handles_ = nullptr;
};

uint32_t ColorRef(uint32_t rgb);  // 0xRRGGBB as the records hold it
