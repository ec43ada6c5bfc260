// Named, reference-counted cache of every loaded texture; a texture id is a slot index, -1 none.
#pragma once
#include "platform/gfx/device.h"
#include <set>
#include <string>

class CTextureManager {
public:
    static constexpr int kMaxTextures = 1024;
    static constexpr int kNameSize = 255;

    char names[kMaxTextures][kNameSize];
    GfxTexture* textures[kMaxTextures];
    int refCounts[kMaxTextures];
    int mipLevels[kMaxTextures];

    // The file the last Load read ("BMP to JPG" reads a ".bmp" name's ".jpg"), for its failure report.
    char readPath[kNameSize + 8] = "";
    // Why the last Load failed, and whether the file itself is at fault (not a full table).
    char failure[160] = "";
    bool fileFailed = false;
    // The file is missing because the Textures archive was refused: that archive's box told it.
    bool toldByArchive = false;
    // Names whose file failed: not read again until every texture is released.
    std::set<std::string> failedNames;

    CTextureManager() { Clear(); }

    // Empties every slot without releasing anything.
    void Clear();
    // Loads a texture file into the given slot (or the first free one); id or -1.
    int Load(const char* name, int mipLevels, int slot);
    int Find(const char* name) const;
    void Release(int id);
    void ReleaseByName(const char* name);
    void ReleaseAllTextures();
    GfxTexture* GetTexture(int id) const;
    const char* GetName(int id) const;
    const char* FindNameByTexture(GfxTexture* texture) const;
    int ReplaceTexture(const char* name, GfxTexture* texture);

    // The slot holds a texture.
    bool IsUsed(int id) const { return id >= 0 && id < kMaxTextures && textures[id] != nullptr; }

private:
    void FreeSlot(int id);
};
