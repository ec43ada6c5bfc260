/*
 * Turns the bytes of a DDS, BMP, JPEG or PNG file into ARGB texel images, rows top to bottom, and
 * loads them into a device texture with its mip levels. GfxDecodeImage picks a decoder from the
 * file's first bytes; DDS and BMP are decoded here, with helpers for DXT blocks, masked channels
 * and run-length BMP data. GfxCreateTextureFromFileInMemoryEx decodes, resizes to the requested or
 * power-of-two size, creates the texture and fills each level from the file's own mips or by
 * halving the level before; the path form reads a file and calls it. Two file-level strings hold
 * the last warning and the last loader error until taken.
 */
#include "platform/gfx/image.h"
#include <cstdio>
#include <cstring>

namespace {

// Little-endian reads. The top byte is widened to uint32_t before the shift because a uint8_t is
// promoted to int, and shifting 0x80 or more left by 24 would overflow a signed int.
uint32_t Rd32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
uint16_t Rd16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }

// Always returns false, so a decoder can end with return Fail(...); the reason is stored only when
// the caller passed somewhere to put it.
bool Fail(std::string* error, const char* text)
{
    if (error)
        *error = text;
    return false;
}

// Scales a masked field to 0..255.
uint32_t MaskChannel(uint32_t value, uint32_t mask, uint32_t missing)
{
    // A channel the format does not have gets the caller's default: 0 for colour, 255 for alpha,
    // which makes it opaque.
    if (!mask)
        return missing;
    unsigned shift = 0;
    // Finds the lowest set bit of the mask; the loop ends because the mask is non-zero here.
    while (!((mask >> shift) & 1))
        ++shift;
    uint32_t bits = mask >> shift;
    uint32_t v = (value & mask) >> shift;
    if (bits == 0xFF)
        return v;
    // Rounds to the nearest step of 0..255. For mask 0x7C00 (five bits at shift 10), bits is 31: a
    // field of 31 gives (7905+15)/31 = 255, and 16 gives (4080+15)/31 = 132.
    return bits ? (v * 255 + bits / 2) / bits : 0;
}

uint32_t Rgb565(uint16_t c)
{
    // Expands 5:6:5 to 8 bits per channel by copying the top bits into the low bits, so a full
    // field reaches 255 exactly: red 31 becomes (31<<3)|(31>>2) = 248|7 = 255.
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
    b = (b << 3) | (b >> 2);
    return (r << 16) | (g << 8) | b;
}

// Weighted average of the three low bytes only, as wa*a + wb*b over div; callers set the alpha
// byte themselves.
uint32_t Mix(uint32_t a, uint32_t b, unsigned wa, unsigned wb, unsigned div)
{
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        uint32_t ca = (a >> s) & 0xFF, cb = (b >> s) & 0xFF;
        out |= ((ca * wa + cb * wb) / div) << s;
    }
    return out;
}

// Decodes one 4x4 colour block; alpha 0 for the transparent entry of a 3-colour DXT1 block.
void DecodeColourBlock(const uint8_t* b, uint32_t out[16], bool dxt1)
{
    uint16_t c0 = Rd16(b), c1 = Rd16(b + 2);
    uint32_t pal[4];
    pal[0] = Rgb565(c0) | 0xFF000000u;
    pal[1] = Rgb565(c1) | 0xFF000000u;
    // The four-colour mode is used when c0 > c1, and always for DXT3 and DXT5 colour blocks.
    // Otherwise a DXT1 block has three colours, the middle one being the plain average, and index
    // 3 means transparent black.
    if (c0 > c1 || !dxt1) {
        pal[2] = Mix(pal[0], pal[1], 2, 1, 3) | 0xFF000000u;
        pal[3] = Mix(pal[0], pal[1], 1, 2, 3) | 0xFF000000u;
    } else {
        pal[2] = Mix(pal[0], pal[1], 1, 1, 2) | 0xFF000000u;
        pal[3] = 0;
    }
    // Two bits per texel: texel 0 in the lowest bits, then left to right and top to bottom within
    // the 4x4 block.
    uint32_t idx = Rd32(b + 4);
    for (int i = 0; i < 16; ++i)
        out[i] = pal[(idx >> (i * 2)) & 3];
}

bool DecodeDxtLevel(const uint8_t* p, size_t avail, unsigned w, unsigned h, uint32_t fourcc, GfxImage* img,
                    size_t* used)
{
    // Partial blocks are rounded up. A 5x5 DXT1 level takes 2x2 blocks of 8 bytes, 32 bytes in
    // all.
    unsigned bw = (w + 3) / 4, bh = (h + 3) / 4;
    size_t blockSize = fourcc == D3DFMT_DXT1 ? 8 : 16;
    size_t need = (size_t)bw * bh * blockSize;
    if (need > avail)
        return false;
    img->width = w;
    img->height = h;
    img->texels.assign((size_t)w * h, 0);
    // DXT3 and DXT5 always report alpha; DXT1 reports it only once a block actually uses its
    // transparent entry.
    img->hasAlpha = fourcc != D3DFMT_DXT1;
    for (unsigned by = 0; by < bh; ++by)
        for (unsigned bx = 0; bx < bw; ++bx) {
            const uint8_t* b = p + ((size_t)by * bw + bx) * blockSize;
            uint32_t px[16];
            uint8_t alpha[16];
            if (fourcc == D3DFMT_DXT1) {
                DecodeColourBlock(b, px, true);
                for (int i = 0; i < 16; ++i) {
                    alpha[i] = (uint8_t)(px[i] >> 24);
                    if (!alpha[i])
                        img->hasAlpha = true;
                }
            } else if (fourcc == D3DFMT_DXT3) {
                for (int i = 0; i < 16; ++i) {
                    // Four bits per texel, low nibble first; multiplying by 17 stretches 0..15 to
                    // 0..255, so 15 becomes 255.
                    unsigned a4 = (b[i / 2] >> ((i & 1) * 4)) & 0xF;
                    alpha[i] = (uint8_t)(a4 * 17);
                }
                DecodeColourBlock(b + 8, px, false);
            } else {
                unsigned a0 = b[0], a1 = b[1];
                unsigned pal[8] = {a0, a1};
                // DXT5 alpha: with a0 > a1 six values are spread between the two ends; otherwise
                // four are, and the last two entries are fixed at 0 and 255.
                if (a0 > a1) {
                    for (int i = 1; i <= 6; ++i)
                        pal[i + 1] = ((7 - i) * a0 + i * a1) / 7;
                } else {
                    for (int i = 1; i <= 4; ++i)
                        pal[i + 1] = ((5 - i) * a0 + i * a1) / 5;
                    pal[6] = 0;
                    pal[7] = 255;
                }
                // The 16 three-bit indices fill the six bytes after the two end values, 48 bits
                // read little-endian.
                uint64_t bits = 0;
                for (int i = 0; i < 6; ++i)
                    bits |= (uint64_t)b[2 + i] << (8 * i);
                for (int i = 0; i < 16; ++i)
                    alpha[i] = (uint8_t)pal[(bits >> (3 * i)) & 7];
                DecodeColourBlock(b + 8, px, false);
            }
            for (int i = 0; i < 16; ++i) {
                unsigned x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
                // Texels of edge blocks that fall outside a size that is not a multiple of four
                // are dropped.
                if (x < w && y < h)
                    img->texels[(size_t)y * w + x] = (px[i] & 0xFFFFFF) | ((uint32_t)alpha[i] << 24);
            }
        }
    *used = need;
    return true;
}

} // namespace

bool GfxDecodeDds(const uint8_t* data, size_t size, GfxImage* image, std::vector<GfxImage>* mips, std::string* error)
{
    // The size test comes before any read: 4 bytes of magic plus the 124-byte header.
    if (size < 128 || std::memcmp(data, "DDS ", 4) != 0)
        return Fail(error, "not a DDS file");
    const uint8_t* h = data + 4;
    if (Rd32(h) != 124)
        return Fail(error, "DDS header size is not 124");
    unsigned height = Rd32(h + 8), width = Rd32(h + 12);
    unsigned mipCount = Rd32(h + 24);
    const uint8_t* pf = h + 72;
    uint32_t pfFlags = Rd32(pf + 4), fourcc = Rd32(pf + 8), bitCount = Rd32(pf + 12);
    uint32_t rMask = Rd32(pf + 16), gMask = Rd32(pf + 20), bMask = Rd32(pf + 24), aMask = Rd32(pf + 28);
    uint32_t caps2 = Rd32(h + 108);
    // 0x200 in caps2 is the cube map flag of the DDS header.
    if (caps2 & 0x200)
        return Fail(error, "DDS cube maps are not supported");
    if (width == 0 || height == 0 || width > GFX_MAX_IMAGE_SIDE || height > GFX_MAX_IMAGE_SIDE)
        return Fail(error, "DDS size out of range");
    // A count of 0 means a single level; the cap of 16 bounds the loop whatever the header says.
    if (mipCount == 0)
        mipCount = 1;
    if (mipCount > 16)
        mipCount = 16;
    const uint8_t* p = data + 128;
    size_t avail = size - 128;
    // Pixel-format flags: 0x4 marks a FourCC code, 0x1 and 0x2 alpha, 0x40 RGB and 0x20000
    // luminance.
    bool compressed = (pfFlags & 0x4) != 0;
    if (compressed && fourcc != D3DFMT_DXT1 && fourcc != D3DFMT_DXT3 && fourcc != D3DFMT_DXT5)
        return Fail(error, "DDS compression not supported");
    if (!compressed && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return Fail(error, "DDS bit count not supported");
    bool hasAlphaMask = (pfFlags & 0x1) != 0 || (pfFlags & 0x2) != 0;
    bool luminance = (pfFlags & 0x20000) != 0;
    // Alpha-only data has the alpha flag without the RGB flag and without luminance; its texels
    // come out white with the stored alpha.
    bool alphaOnly = (pfFlags & 0x2) != 0 && !(pfFlags & 0x40) && !luminance;
    if (mips)
        mips->clear();
    unsigned w = width, h2 = height;
    for (unsigned level = 0; level < mipCount; ++level) {
        GfxImage img;
        size_t used = 0;
        if (compressed) {
            if (!DecodeDxtLevel(p, avail, w, h2, fourcc, &img, &used)) {
                // Only the top level must be complete. If a smaller level runs past the data, the
                // loop stops and keeps the levels already decoded.
                if (level == 0)
                    return Fail(error, "DDS data truncated");
                break;
            }
        } else {
            unsigned bpp = bitCount / 8;
            size_t need = (size_t)w * h2 * bpp;
            if (need > avail) {
                if (level == 0)
                    return Fail(error, "DDS data truncated");
                break;
            }
            img.width = w;
            img.height = h2;
            img.texels.resize((size_t)w * h2);
            // Uncompressed data has alpha only when a flag says so and there is an alpha mask to
            // read it from.
            img.hasAlpha = hasAlphaMask && aMask != 0;
            for (size_t i = 0; i < (size_t)w * h2; ++i) {
                const uint8_t* px = p + i * bpp;
                uint32_t v = 0;
                // Gathers bpp bytes little-endian, so a 24-bit texel fills the low three bytes of
                // v.
                for (unsigned k = 0; k < bpp; ++k)
                    v |= (uint32_t)px[k] << (8 * k);
                uint32_t r, g, b, a;
                if (alphaOnly) {
                    r = g = b = 255;
                    a = MaskChannel(v, aMask, 255);
                } else if (luminance) {
                    r = g = b = MaskChannel(v, rMask, 0);
                    a = MaskChannel(v, aMask, 255);
                } else {
                    r = MaskChannel(v, rMask, 0);
                    g = MaskChannel(v, gMask, 0);
                    b = MaskChannel(v, bMask, 0);
                    a = img.hasAlpha ? MaskChannel(v, aMask, 255) : 255;
                }
                img.texels[i] = (a << 24) | (r << 16) | (g << 8) | b;
            }
            used = need;
        }
        p += used;
        avail -= used;
        if (level == 0)
            *image = std::move(img);
        else if (mips)
            mips->push_back(std::move(img));
        // Each level halves its sides, rounding down and never below 1: 5x3 gives 2x1, then 1x1.
        w = w > 1 ? w / 2 : 1;
        h2 = h2 > 1 ? h2 / 2 : 1;
    }
    return true;
}

namespace {
std::string g_ImageWarning;
} // namespace

// Swapping the string out leaves it empty, so a second call returns an empty string until a new
// warning is set.
std::string GfxTakeImageWarning()
{
    std::string w;
    w.swap(g_ImageWarning);
    return w;
}

void GfxSetImageWarning(const char* text)
{
    g_ImageWarning = text ? text : "";
}

namespace {

// RLE8 / RLE4 bitmap data into one palette index per pixel, rows bottom-up as stored.
// Pixels the runs skip (deltas, early line ends) keep index 0; runs past the image are cut
// off at its edge. False on data that ends before its last row or inside a run.
bool DecodeBmpRle(const uint8_t* p, size_t n, unsigned width, unsigned height, bool four, std::vector<uint8_t>* out)
{
    // Every pixel starts at index 0, so pixels the runs never reach get palette entry 0.
    out->assign((size_t)width * height, 0);
    size_t i = 0;
    unsigned x = 0, y = 0;
    // Writes outside the image are dropped but still move x forward, which cuts runs off at the
    // right and bottom edges.
    auto put = [&](uint8_t v) {
        if (x < width && y < height)
            (*out)[(size_t)y * width + x] = v;
        ++x;
    };
    while (i + 1 < n) {
        const uint8_t count = p[i], value = p[i + 1];
        i += 2;
        // Encoded mode: count copies of value. At 4 bits the two nibbles alternate, high nibble
        // first.
        if (count > 0) {
            for (unsigned k = 0; k < count; ++k)
                put(four ? ((k & 1) ? value & 0xF : value >> 4) : value);
            continue;
        }
        if (value == 0) {          // end of line
            x = 0;
            ++y;
        } else if (value == 1) {   // end of bitmap
            return true;
        } else if (value == 2) {   // delta
            if (i + 2 > n)
                return false;
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else {                   // absolute run of value pixels, padded to 16 bits
            // An absolute run stores value pixels in whole bytes, then pads to an even byte count:
            // five 4-bit pixels take 3 bytes and the read moves on by 4.
            const size_t bytes = four ? (value + 1u) / 2 : value;
            if (i + bytes > n)
                return false;
            for (unsigned k = 0; k < value; ++k)
                put(four ? ((k & 1) ? p[i + k / 2] & 0xF : p[i + k / 2] >> 4) : p[i + k]);
            i += (bytes + 1) & ~(size_t)1;
        }
    }
    // Writers that leave out the end-of-bitmap mark after the last line are common.
    return y >= height - 1;
}

} // namespace

// Reads the 12-byte core header or an info header of 40 bytes or more, then uncompressed,
// bit-field or run-length pixel data at the offset given in the file header.
bool GfxDecodeBmp(const uint8_t* data, size_t size, GfxImage* image, std::string* error)
{
    if (size < 26 || data[0] != 'B' || data[1] != 'M')
        return Fail(error, "not a BMP file");
    uint32_t offBits = Rd32(data + 10);
    uint32_t hdrSize = Rd32(data + 14);
    int32_t width, height;
    unsigned bitCount, compression = 0, colours = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    size_t palEntry = 4;
    // The 12-byte core header has 16-bit sizes and 3-byte palette entries where the info header
    // has 4.
    if (hdrSize == 12) {
        width = Rd16(data + 18);
        height = (int16_t)Rd16(data + 20);
        bitCount = Rd16(data + 24);
        palEntry = 3;
    } else if (hdrSize >= 40 && size >= 14 + 40) {
        width = (int32_t)Rd32(data + 18);
        height = (int32_t)Rd32(data + 22);
        bitCount = Rd16(data + 28);
        compression = Rd32(data + 30);
        colours = Rd32(data + 46);
        // Compression 3 and 6 carry channel masks right after the 40-byte info header at file
        // offset 54; the alpha mask is read only for headers of 56 bytes or more.
        if (compression == 3 || compression == 6) {
            size_t mpos = hdrSize >= 52 ? 14 + 40 : 14 + 40;
            if (size < mpos + 12)
                return Fail(error, "BMP masks truncated");
            masks[0] = Rd32(data + mpos);
            masks[1] = Rd32(data + mpos + 4);
            masks[2] = Rd32(data + mpos + 8);
            if (hdrSize >= 56 && size >= mpos + 16)
                masks[3] = Rd32(data + mpos + 12);
        }
    } else {
        return Fail(error, "BMP header not supported");
    }
    // INT32_MIN has no positive counterpart: refused before the sign is taken off.
    if (height == INT32_MIN)
        return Fail(error, "BMP size out of range");
    // A negative height means the rows are stored top to bottom.
    bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0 || (unsigned)width > GFX_MAX_IMAGE_SIDE || (unsigned)height > GFX_MAX_IMAGE_SIDE)
        return Fail(error, "BMP size out of range");
    // Run-length data is only accepted as 8-bit with compression 1 or 4-bit with compression 2.
    const bool rle = (compression == 1 && bitCount == 8) || (compression == 2 && bitCount == 4);
    if (compression != 0 && compression != 3 && compression != 6 && !rle)
        return Fail(error, "BMP compression not supported");
    if (rle && topDown)
        return Fail(error, "BMP run-length data cannot be top-down");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return Fail(error, "BMP bit count not supported");
    uint32_t palette[256] = {};
    if (bitCount <= 8) {
        // A colour count of 0 means the full 2^bitCount entries. Entries past the end of the file
        // stay 0, and stored entries are blue, green, red.
        unsigned n = colours ? colours : (1u << bitCount);
        if (n > 256)
            n = 256;
        size_t ppos = 14 + hdrSize;
        for (unsigned i = 0; i < n; ++i) {
            size_t at = ppos + i * palEntry;
            if (at + 3 > size)
                break;
            palette[i] = 0xFF000000u | (data[at + 2] << 16) | (data[at + 1] << 8) | data[at];
        }
    }
    // Sixteen-bit data without masks uses the 5:5:5 layout.
    if (bitCount == 16 && !masks[0]) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    if (rle) {
        if (offBits > size)
            return Fail(error, "BMP data truncated");
        std::vector<uint8_t> indices;
        if (!DecodeBmpRle(data + offBits, size - offBits, (unsigned)width, (unsigned)height, bitCount == 4, &indices))
            return Fail(error, "BMP run-length data damaged");
        image->width = (unsigned)width;
        image->height = (unsigned)height;
        image->hasAlpha = false;
        image->texels.resize(indices.size());
        // Rows are stored bottom-up.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image->texels[(size_t)y * width + x] = palette[indices[(size_t)(height - 1 - y) * width + x]];
        return true;
    }
    bool useMasks = bitCount == 16 || ((bitCount == 32) && masks[0]);
    // Rows are padded to 4 bytes: a 3-pixel 24-bit row has 72 bits, rounded up to 3 words, which
    // is 12 bytes.
    size_t stride = (((size_t)width * bitCount + 31) / 32) * 4;
    // offBits is checked first so that size - offBits cannot wrap around below zero.
    if (offBits > size || stride * height > size - offBits)
        return Fail(error, "BMP data truncated");
    image->width = (unsigned)width;
    image->height = (unsigned)height;
    image->texels.assign((size_t)width * height, 0);
    image->hasAlpha = useMasks && masks[3] != 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data + offBits + stride * (topDown ? y : height - 1 - y);
        uint32_t* out = &image->texels[(size_t)y * width];
        for (int x = 0; x < width; ++x) {
            uint32_t c;
            switch (bitCount) {
            // One-bit pixels are read from the most significant bit of each byte, and 4-bit pixels
            // from the high nibble first.
            case 1: c = palette[(row[x / 8] >> (7 - x % 8)) & 1]; break;
            case 4: c = palette[(row[x / 2] >> ((1 - x % 2) * 4)) & 0xF]; break;
            case 8: c = palette[row[x]]; break;
            case 24: c = 0xFF000000u | (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3]; break;
            default: {
                uint32_t v = bitCount == 16 ? Rd16(row + x * 2) : Rd32(row + x * 4);
                if (useMasks) {
                    // Without an alpha mask MaskChannel returns 255, so masked 16-bit texels are
                    // opaque unless the file gives an alpha mask.
                    c = (MaskChannel(v, masks[3], 255) << 24) | (MaskChannel(v, masks[0], 0) << 16) |
                        (MaskChannel(v, masks[1], 0) << 8) | MaskChannel(v, masks[2], 0);
                } else {
                    c = 0xFF000000u | (v & 0xFFFFFF); // BI_RGB 32-bit: the fourth byte is unused
                }
            }
            }
            out[x] = c;
        }
    }
    return true;
}

bool GfxDecodeImage(const void* data, size_t size, GfxImage* image, std::vector<GfxImage>* mips, std::string* error)
{
    const uint8_t* d = (const uint8_t*)data;
    // The warning and the mips are cleared first, so nothing from an earlier image is left after
    // any outcome, including formats that never write mips.
    g_ImageWarning.clear();
    if (mips)
        mips->clear();
    if (!d || size < 4)
        return Fail(error, "file too short");
    // Signatures: "DDS ", "BM", 0xFF 0xD8 for JPEG and 0x89 "PNG" for PNG. They start differently,
    // so the order of the tests does not matter.
    if (std::memcmp(d, "DDS ", 4) == 0)
        return GfxDecodeDds(d, size, image, mips, error);
    if (d[0] == 'B' && d[1] == 'M')
        return GfxDecodeBmp(d, size, image, error);
    if (d[0] == 0xFF && d[1] == 0xD8)
        return GfxDecodeJpeg(d, size, image, error);
    if (size >= 8 && std::memcmp(d, "\x89PNG", 4) == 0)
        return GfxDecodePng(d, size, image, error);
    return Fail(error, "unknown image format");
}

namespace {

// The two source texels a destination texel lies between along one axis, and the weight of
// the second. Texel centres are aligned, as a filtered stretch does.
struct ResizeTap {
    // i0 and i1 are the neighbouring source indices; t is the weight of i1, from 0 to 1.
    unsigned i0, i1;
    float t;
};
ResizeTap Tap(unsigned i, unsigned srcSize, unsigned dstSize)
{
    // Maps texel centres onto each other. For 4 source texels and 8 destination ones, i=0 gives
    // -0.25 and is clamped to 0, and i=3 gives 1.25: texels 1 and 2 with weight 0.25.
    float f = ((float)i + 0.5f) * srcSize / dstSize - 0.5f;
    if (f < 0)
        f = 0;
    ResizeTap tap;
    tap.i0 = (unsigned)f;
    // At the last source texel both taps use the same index, so the edge is repeated rather than
    // read past.
    tap.i1 = tap.i0 + 1 < srcSize ? tap.i0 + 1 : tap.i0;
    tap.t = f - tap.i0;
    return tap;
}

} // namespace

GfxImage GfxResizeImage(const GfxImage& src, unsigned width, unsigned height)
{
    GfxImage out;
    out.width = width;
    out.height = height;
    out.hasAlpha = src.hasAlpha;
    out.texels.resize((size_t)width * height);
    // An empty source yields the requested size filled with zero texels.
    if (src.width == 0 || src.height == 0)
        return out;
    // Bilinear.
    for (unsigned y = 0; y < height; ++y) {
        const ResizeTap ry = Tap(y, src.height, height);
        const unsigned y0 = ry.i0, y1 = ry.i1;
        const float ty = ry.t;
        for (unsigned x = 0; x < width; ++x) {
            const ResizeTap rx = Tap(x, src.width, width);
            const unsigned x0 = rx.i0, x1 = rx.i1;
            const float tx = rx.t;
            uint32_t c00 = src.texels[(size_t)y0 * src.width + x0], c10 = src.texels[(size_t)y0 * src.width + x1];
            uint32_t c01 = src.texels[(size_t)y1 * src.width + x0], c11 = src.texels[(size_t)y1 * src.width + x1];
            uint32_t c = 0;
            // All four byte lanes, alpha included, are blended the same way, rounded to nearest
            // and clamped to 255.
            for (int s = 0; s < 32; s += 8) {
                float a = ((c00 >> s) & 0xFF) * (1 - tx) + ((c10 >> s) & 0xFF) * tx;
                float b = ((c01 >> s) & 0xFF) * (1 - tx) + ((c11 >> s) & 0xFF) * tx;
                unsigned v = (unsigned)(a * (1 - ty) + b * ty + 0.5f);
                c |= (v > 255 ? 255 : v) << s;
            }
            out.texels[(size_t)y * width + x] = c;
        }
    }
    return out;
}

GfxImage GfxHalveImage(const GfxImage& src)
{
    GfxImage out;
    out.width = src.width > 1 ? src.width / 2 : 1;
    out.height = src.height > 1 ? src.height / 2 : 1;
    out.hasAlpha = src.hasAlpha;
    out.texels.resize((size_t)out.width * out.height);
    for (unsigned y = 0; y < out.height; ++y)
        for (unsigned x = 0; x < out.width; ++x) {
            unsigned sx = x * 2, sy = y * 2;
            // An odd last row or column of a 1-texel side is reused instead of reading past the
            // edge; for larger odd sides the last column or row is left out (5 wide gives 2, from
            // columns 0 to 3).
            unsigned sx1 = sx + 1 < src.width ? sx + 1 : sx, sy1 = sy + 1 < src.height ? sy + 1 : sy;
            uint32_t c[4] = {src.texels[(size_t)sy * src.width + sx], src.texels[(size_t)sy * src.width + sx1],
                             src.texels[(size_t)sy1 * src.width + sx], src.texels[(size_t)sy1 * src.width + sx1]};
            uint32_t v = 0;
            for (int s = 0; s < 32; s += 8) {
                // The 2 rounds the average of four to nearest: lanes 0, 0, 1, 1 give (2+2)/4 = 1.
                unsigned sum = 2;
                for (auto k : c)
                    sum += (k >> s) & 0xFF;
                v |= (sum / 4) << s;
            }
            out.texels[(size_t)y * out.width + x] = v;
        }
    return out;
}

static unsigned NextPow2(unsigned v)
{
    // Smallest power of two not below v: 300 gives 512, 256 stays 256, and 0 gives 1.
    unsigned p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

namespace {
// Written only by GfxCreateTextureFromFileInMemoryEx when decoding fails; read and emptied by
// GfxTakeImageError.
std::string g_imageError;
}

std::string GfxTakeImageError()
{
    std::string e;
    e.swap(g_imageError);
    return e;
}

GfxResult GfxCreateTextureFromFileInMemoryEx(GfxDevice* device, const void* data, unsigned size, unsigned width,
                                             unsigned height, unsigned mipLevels, unsigned usage, D3DFORMAT format,
                                             D3DPOOL pool, GfxTexture** texture)
{
    // *texture is cleared before the other argument checks, so each failure after this point
    // leaves it null.
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!device || !data || !size)
        return D3DERR_INVALIDCALL;
    GfxImage img;
    std::vector<GfxImage> fileMips;
    if (!GfxDecodeImage(data, size, &img, &fileMips, &g_imageError))
        return D3DERR_INVALIDCALL;
    // 0 or D3DX_DEFAULT rounds the file's side up to a power of two; any other value is used as
    // given.
    unsigned w = (width == 0 || width == D3DX_DEFAULT) ? NextPow2(img.width) : width;
    unsigned h = (height == 0 || height == D3DX_DEFAULT) ? NextPow2(img.height) : height;
    // A resized image no longer matches the file's own mip levels, so they are not used below.
    bool resized = w != img.width || h != img.height;
    if (resized)
        img = GfxResizeImage(img, w, h);
    if (format == D3DFMT_UNKNOWN)
        format = img.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    // An X8R8G8B8 texture gets its alpha byte forced to 0xFF, as every file mip that is used also
    // does below.
    if (format == D3DFMT_X8R8G8B8)
        for (auto& t : img.texels)
            t |= 0xFF000000u;
    // D3DX_DEFAULT is passed to the device as 0 levels; the number made is read back from the
    // texture.
    unsigned levels = mipLevels == D3DX_DEFAULT ? 0 : mipLevels;
    GfxTexture* tex = nullptr;
    GfxResult hr = device->CreateTexture(w, h, levels, usage, format, pool, &tex);
    if (FAILED(hr))
        return hr;
    unsigned count = tex->GetLevelCount();
    GfxImage level = std::move(img);
    for (unsigned i = 0; i < count; ++i) {
        if (i > 0) {
            // The file's level i-1 is used only when it has exactly the size of level i (w >> i,
            // at least 1); otherwise the level before is halved.
            const GfxImage* fromFile = !resized && i - 1 < fileMips.size() ? &fileMips[i - 1] : nullptr;
            if (fromFile && fromFile->width == (w >> i ? w >> i : 1) && fromFile->height == (h >> i ? h >> i : 1)) {
                level = *fromFile;
                if (format == D3DFMT_X8R8G8B8)
                    for (auto& t : level.texels)
                        t |= 0xFF000000u;
            } else {
                level = GfxHalveImage(level);
            }
        }
        D3DLOCKED_RECT lr;
        // On a lock failure the texture is released and nothing goes out through texture.
        if (FAILED(tex->LockRect(i, &lr, nullptr, 0))) {
            tex->Release();
            return E_FAIL;
        }
        // Rows are copied at the locked pitch, 4 bytes per texel, since pitch may be wider than
        // the row.
        for (unsigned y = 0; y < level.height; ++y)
            std::memcpy((uint8_t*)lr.pBits + (size_t)y * lr.Pitch, &level.texels[(size_t)y * level.width],
                        level.width * 4);
        tex->UnlockRect(i);
    }
    *texture = tex;
    return D3D_OK;
}

GfxResult GfxCreateTextureFromFileEx(GfxDevice* device, const char* path, unsigned width, unsigned height,
                                     unsigned mipLevels, unsigned usage, D3DFORMAT format, D3DPOOL pool,
                                     GfxTexture** texture)
{
    if (texture)
        *texture = nullptr;
    if (!path)
        return D3DERR_INVALIDCALL;
    std::string p(path);
    // Backslashes become forward slashes before the path is opened.
    for (auto& c : p)
        if (c == '\\')
            c = '/';
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f)
        return D3DERR_NOTFOUND;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n;
    // Reads in 64 KiB pieces until fread returns 0, whatever size the file has.
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    // An empty file is an invalid call, while a file that cannot be opened is reported as not
    // found.
    if (bytes.empty())
        return D3DERR_INVALIDCALL;
    return GfxCreateTextureFromFileInMemoryEx(device, bytes.data(), (unsigned)bytes.size(), width, height, mipLevels,
                                              usage, format, pool, texture);
}
