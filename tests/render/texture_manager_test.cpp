// The texture manager through the renderer on the null device: names, reference counts,
// slots, the "BMP to JPG" rewrite and the file-manager path.
#include "render/null_render_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include "platform/win/message_box.h"
#include <jpeglib.h>

using TextureManagerTest = NullRenderTest;

TEST_F(TextureManagerTest, SameNameSharesOneSlotWithCounts)
{
    Start();
    WriteFile("Data/t.bmp", Bmp(3, 5, 0x123456));
    // On a fresh Start the table is empty, so the first load is expected to land in slot 0.
    int id = g_D3DRender.LoadTexture("Data/t.bmp", 1, -1);
    ASSERT_EQ(id, 0);
    EXPECT_EQ(g_D3DRender.LoadTexture("Data/t.bmp", 1, -1), id);
    // For a name already loaded, the slot argument of 7 changes nothing: the existing id comes
    // back and the count still rises, reaching 3 after three loads.
    EXPECT_EQ(g_D3DRender.LoadTexture("Data/t.bmp", 1, 7), id) << "the slot argument is ignored";
    EXPECT_EQ(g_D3DRender.textureManager.refCounts[id], 3);
    D3DSURFACE_DESC desc;
    // Mip level 0 reports the device texture's real size, so the 3 x 5 bitmap should show as 4 x
    // 8.
    g_D3DRender.GetTexture(id)->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 4u) << "sizes round up to powers of two";
    EXPECT_EQ(desc.Height, 8u);
    EXPECT_STREQ(g_D3DRender.GetTextureName(id), "Data/t.bmp");
    // The three lookups cross-check each other: id to name, texture pointer back to name, and name
    // to pointer must all agree on the one slot.
    EXPECT_STREQ(g_D3DRender.FindTextureName(g_D3DRender.GetTexture(id)), "Data/t.bmp");
    EXPECT_EQ(g_D3DRender.GetTextureByName("Data/t.bmp"), g_D3DRender.GetTexture(id));
    g_D3DRender.ReleaseTexture(id);
    // Two releases bring the count from 3 down to 1, so the texture must still be there.
    g_D3DRender.ReleaseTexture(id);
    EXPECT_NE(g_D3DRender.GetTexture(id), nullptr);
    // The third release matches the third load and reaches zero, which clears the pointer and
    // leaves an empty name in the slot.
    g_D3DRender.ReleaseTexture(id);
    EXPECT_EQ(g_D3DRender.GetTexture(id), nullptr);
    EXPECT_STREQ(g_D3DRender.GetTextureName(id), "");
    // Releasing an already free slot, a negative id or an id past the table (4096) is expected to
    // do nothing.
    g_D3DRender.ReleaseTexture(id); // a free slot: silent
    g_D3DRender.ReleaseTexture(-1);
    g_D3DRender.ReleaseTexture(4096);
    EXPECT_EQ(g_D3DRender.GetTexture(-1), nullptr);
    // An id outside the table gives a null name, while a freed slot inside it gives an empty
    // string.
    EXPECT_EQ(g_D3DRender.GetTextureName(-1), nullptr);
}

TEST_F(TextureManagerTest, ZeroCountReleaseLogsTheCounterLine)
{
    Start();
    WriteFile("t.bmp", Bmp(2, 2, 0));
    int id = g_D3DRender.LoadTexture("t.bmp", 1, -1);
    // Forcing the count to zero lets the test reach the case where a release has nothing left to
    // count down.
    g_D3DRender.textureManager.refCounts[id] = 0;
    g_D3DRender.ReleaseTexture(id);
    // A release at count zero logs the slot, count and name, and leaves the texture in place.
    EXPECT_TRUE(LogHas("Texture reference counter in use! (ID: 0; REF: 0; Name: t.bmp"));
    EXPECT_NE(g_D3DRender.GetTexture(id), nullptr);
    // Releasing by name reaches the same zero-count check and logs the same line.
    g_D3DRender.ReleaseTextureByName("t.bmp");
    EXPECT_TRUE(LogHas("Texture reference counter in use! (ID: 0; REF: 0; Name: t.bmp)"));
    // With a count of 2 the texture is still held, so ReleaseAllTextures reports it as lost
    // (tab-indented, between its start and done lines) and still clears it: Find returns -1
    // afterwards.
    g_D3DRender.textureManager.refCounts[id] = 2;
    g_D3DRender.ReleaseAllTextures();
    EXPECT_TRUE(LogHas("CTextureManager::ReleaseAllTextures() start..."));
    EXPECT_TRUE(LogHas("\tTexture lost! (ID: 0; REF: 2; Name: t.bmp)"));
    EXPECT_TRUE(LogHas("CTextureManager::ReleaseAllTextures() done!"));
    EXPECT_EQ(g_D3DRender.textureManager.Find("t.bmp"), -1);
}

TEST_F(TextureManagerTest, BmpToJpgReadsTheJpgButKeepsTheBmpName)
{
    Start();
    // With bmpToJpg set, a ".bmp" request is read from the same path ending in ".jpg", but the
    // slot is registered under the requested ".bmp" name, so Find on the ".jpg" name misses.
    g_Settings.bmpToJpg = 1;
    // The ".jpg" file holds BMP bytes: the loader tells formats by content.
    WriteFile("Data/Tex/hull.jpg", Bmp(4, 4, 0x00ff00));
    int id = g_D3DRender.LoadTexture("Data/Tex/hull.bmp", 1, -1);
    ASSERT_GE(id, 0);
    EXPECT_EQ(g_D3DRender.textureManager.Find("Data/Tex/hull.bmp"), id);
    EXPECT_EQ(g_D3DRender.textureManager.Find("Data/Tex/hull.jpg"), -1);
    // A damaged file is reported by the name that was read.
    WriteFile("Data/Tex/bad.jpg", std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0x00});
    EXPECT_EQ(g_D3DRender.LoadTexture("Data/Tex/bad.bmp", 1, -1), -1);
    // The failure log names the file that was actually opened, bad.jpg, not the bad.bmp that was
    // asked for.
    EXPECT_TRUE(LogHas("Load texture failed: Data/Tex/bad.jpg"));
    g_Settings.bmpToJpg = 0;
    // With the rewrite off, other.bmp is opened as asked; no such file exists, so the load fails
    // under its own name.
    EXPECT_EQ(g_D3DRender.LoadTexture("Data/Tex/other.bmp", 1, -1), -1);
    EXPECT_TRUE(LogHas("Load texture failed: Data/Tex/other.bmp"));
}

// A texture that cannot be read is boxed once, by its file and why, whatever number of users
// ask for it; none of them reads it again until every texture has been released.
TEST_F(TextureManagerTest, AFailedTextureIsBoxedOnceWithWhyAndNotReadAgain)
{
    Start();
    // Turns on message boxes for texture errors; it is switched off again at the end so later
    // tests stay silent.
    g_TextureErrorMessages = 1;
    g_Settings.bmpToJpg = 1;
    g_Settings.useFileManager = 1;   // no Textures archive here, none refused: read loose, and boxed
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;   // none: no file
        const char* box;
    } rows[] = {
        {"Data/Tex/gone.dds", {}, "[Load texture failed!] Data/Tex/gone.dds\nthe file is missing"},
        {"Data/Tex/junk.bmp", {'j', 'u', 'n', 'k'},
         "[Load texture failed!] Data/Tex/junk.jpg\nthe file is no picture that can be read: "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Works out the path the loader opens: with bmpToJpg on, a trailing ".bmp" becomes ".jpg",
        // so junk.bmp is written and reported as junk.jpg, while gone.dds is used unchanged.
        std::string file = r.name;
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".bmp") == 0)
            file.replace(file.size() - 4, 4, ".jpg");
        // An empty byte list writes nothing, which gives the "file is missing" case.
        if (!r.bytes.empty())
            WriteFile(file, r.bytes);
        // Drains boxes left by earlier steps, so the count below sees only this row's boxes.
        TakeRecordedMessageBoxes();
        EXPECT_EQ(g_D3DRender.LoadTexture(r.name, 1, -1), -1);   // the first ship
        // Writing a readable bitmap at the same path shows that the second failure comes from the
        // remembered failure and not from a new read of the file.
        WriteFile(file, Bmp(2, 2, 0xff));                          // mended while the game runs
        EXPECT_EQ(g_D3DRender.LoadTexture(r.name, 1, -1), -1);   // the second: not read again
        const std::vector<std::string> boxes = TakeRecordedMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        // Only the start of the box is compared; for the junk row, decoder text follows the colon
        // and is not pinned.
        EXPECT_EQ(boxes[0].substr(0, std::strlen(r.box)), r.box);
        EXPECT_TRUE(LogHas(std::string("Load texture failed: ") + file));
    }
    // ReleaseAllTextures also forgets the remembered failures, so gone.dds, which now holds a 2 x
    // 2 bitmap, loads.
    g_D3DRender.ReleaseAllTextures();
    EXPECT_GE(g_D3DRender.LoadTexture(rows[0].name, 1, -1), 0) << "read again after the release";
    g_TextureErrorMessages = 0;
}

TEST_F(TextureManagerTest, LooseFileFoundWhenTheArchiveLacksIt)
{
    Start();
    // With the file manager on and no archive holding the name, the loader is expected to fall
    // back to the loose file on disk.
    g_Settings.useFileManager = 1;
    WriteFile("Data/loose.bmp", Bmp(2, 2, 0xff));
    EXPECT_GE(g_D3DRender.LoadTexture("Data/loose.bmp", 1, -1), 0);
}

TEST_F(TextureManagerTest, NamesDifferingInCaseLoadTwice)
{
    Start();
    WriteFile("a.bmp", Bmp(2, 2, 0));
    WriteFile("A.bmp", Bmp(2, 2, 0));
    int a = g_D3DRender.LoadTexture("a.bmp", 1, -1);
    // Name matching is case-sensitive: "a.bmp" and "A.bmp" take two separate slots.
    int b = g_D3DRender.LoadTexture("A.bmp", 1, -1);
    EXPECT_NE(a, b);
    EXPECT_EQ(g_D3DRender.LoadTexture(nullptr, 1, -1), -1);
}

TEST_F(TextureManagerTest, SlotHeldUnderAnotherNameKeepsItsTextureForItsHolders)
{
    Start();
    WriteFile("a.bmp", Bmp(2, 2, 0));
    WriteFile("b.bmp", Bmp(2, 2, 0));
    WriteFile("c.bmp", Bmp(2, 2, 0));
    int a = g_D3DRender.LoadTexture("a.bmp", 1, -1);
    // The second load gives slot a a count of 2, so it has holders.
    g_D3DRender.LoadTexture("a.bmp", 1, -1);
    GfxTexture* held = g_D3DRender.GetTexture(a);
    // Asking for slot a under a different name must not evict a; another slot is picked, and a's
    // texture, name and count stay as they were.
    int b = g_D3DRender.LoadTexture("b.bmp", 1, a);
    ASSERT_GE(b, 0);
    EXPECT_NE(b, a) << "the held slot is not taken from its holders";
    EXPECT_EQ(g_D3DRender.GetTexture(a), held);
    EXPECT_STREQ(g_D3DRender.GetTextureName(a), "a.bmp");
    EXPECT_STREQ(g_D3DRender.GetTextureName(b), "b.bmp");
    EXPECT_EQ(g_D3DRender.textureManager.refCounts[a], 2);
    EXPECT_EQ(g_D3DRender.textureManager.refCounts[b], 1);
    // A free slot given by the caller is used.
    EXPECT_EQ(g_D3DRender.LoadTexture("c.bmp", 1, 100), 100);
    EXPECT_EQ(g_D3DRender.textureManager.refCounts[100], 1);
    // c.bmp is already loaded, so the name wins and 100 comes back even though 1024 was requested.
    EXPECT_EQ(g_D3DRender.LoadTexture("c.bmp", 1, 1024), 100);
    // For a new name, an explicit slot must lie within 0..kMaxTextures-1, so 1024 and -7 fail;
    // only -1 means any free slot.
    EXPECT_EQ(g_D3DRender.textureManager.Load("d.bmp", 1, 1024), -1) << "slot out of range";
    EXPECT_EQ(g_D3DRender.textureManager.Load("d.bmp", 1, -7), -1);
}

TEST_F(TextureManagerTest, TableOf1024Slots)
{
    Start();
    WriteFile("t.bmp", Bmp(1, 1, 0));
    CTextureManager& tm = g_D3DRender.textureManager;
    // Unlike LoadTexture, the manager's own Load takes a new slot on every call even for the same
    // name, filling slots 0 to kMaxTextures-1 in order.
    for (int i = 0; i < CTextureManager::kMaxTextures; ++i)
        ASSERT_EQ(tm.Load("t.bmp", 1, -1), i);
    EXPECT_EQ(tm.Load("t.bmp", 1, -1), -1) << "full";
    // Slot 500 holds a count of one, so this release frees it, and the next load picks the lowest
    // free slot.
    tm.Release(500);
    EXPECT_EQ(tm.Load("t.bmp", 1, -1), 500) << "the first free slot";
}

TEST_F(TextureManagerTest, ReplaceTextureKeepsTheCount)
{
    Start();
    WriteFile("panel.bmp", Bmp(64, 32, 0));
    int id = g_D3DRender.LoadTexture("panel.bmp", 1, -1);
    g_D3DRender.LoadTexture("panel.bmp", 1, -1);
    GfxTexture* rt = nullptr;
    // A 64 x 32 render target made on the null device stands in as the new texture for the panel
    // slot.
    ASSERT_EQ(g_D3DRender.device->CreateTexture(64, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt),
              D3D_OK);
    // ReplaceTexture finds the slot by name, puts in the new pointer and keeps the count at 2; a
    // name that isn't loaded returns -1.
    EXPECT_EQ(g_D3DRender.ReplaceTexture("panel.bmp", rt), id);
    EXPECT_EQ(g_D3DRender.GetTexture(id), rt);
    EXPECT_EQ(g_D3DRender.textureManager.refCounts[id], 2);
    EXPECT_EQ(g_D3DRender.ReplaceTexture("none.bmp", rt), -1);
}

// A JPEG cut short still loads (its missing rows grey), and the log says why it looks so.
TEST_F(TextureManagerTest, TruncatedJpegLoadsAndIsLogged)
{
    Start();
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    // A 64 x 64 RGB image is encoded into memory with the library defaults.
    c.image_width = c.image_height = 64;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(64 * 3);
    while (c.next_scanline < 64) {
        // The bytes vary with both column and row, so the image is not a flat colour.
        for (size_t i = 0; i < row.size(); ++i) row[i] = (unsigned char)(i * 7 + c.next_scanline * 13);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // Keeps the first two thirds of the encoded stream (for example 3000 bytes become 2000),
    // cutting off its end.
    std::vector<uint8_t> bytes(out, out + outSize * 2 / 3);
    // jpeg_mem_dest allocated this buffer with malloc, so it is freed with free, after the bytes
    // have been copied.
    free(out);
    WriteFile("Data/cut.jpg", bytes);
    EXPECT_GE(g_D3DRender.LoadTexture("Data/cut.jpg", 1, -1), 0);
    const auto lines = LogLines();
    // The libjpeg warning must appear exactly once, prefixed with the texture's name, for the
    // single load.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Texture Data/cut.jpg: JPEG: Premature end of JPEG file"), 1);
}
