/*
 * Keeps a fixed table of texture slots, each holding a name, a device texture, a reference count
 * and a mip level count. Load reads a picture, either through the file manager or straight from
 * disk, and on any failure writes a reason the player can act on into failure. On success it puts
 * the texture in the requested slot or in the first free one. Release and ReleaseByName drop one
 * reference and free the slot when the count reaches zero, while ReleaseAllTextures frees every
 * slot whatever its count. The lookups by id, name or texture pointer only read the table.
 */
#include "render/texture_manager.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "app/settings.h"
#include "files/file_manager.h"
#include "platform/gfx/image.h"
#include "render/d3d_render.h"

// Empties the table by zeroing names, pointers, counts and mip levels; textures still held are not
// released here.
void CTextureManager::Clear()
{
    failedNames.clear();
    std::memset(names, 0, sizeof(names));
    for (int i = 0; i < kMaxTextures; ++i) {
        textures[i] = nullptr;
        refCounts[i] = 0;
        mipLevels[i] = 0;
    }
}

// Copies a name into a slot, cut to the slot's size.
static void StoreName(char* dst, const char* src)
{
    std::strncpy(dst, src, CTextureManager::kNameSize - 1);
    // strncpy leaves no terminator when the source fills kNameSize - 1 bytes, so the last byte is
    // set here.
    dst[CTextureManager::kNameSize - 1] = 0;
}

// Reads a whole texture file: the Textures archive first, then a loose file.
static GfxResult LoadThroughFileManager(const char* name, unsigned mips, GfxTexture** texture, bool* readFailed)
{
    uint32_t size = 0;
    int handle = CFileManager::Open(name, FILE_KIND_TEXTURES, &size);
    // A name missing from the Textures archive is tried again as a loose file.
    if (handle == -1)
        handle = CFileManager::Open(name, FILE_KIND_PLAIN, &size);
    if (handle == -1)
        return D3DERR_NOTFOUND;
    // An empty file gives D3DERR_INVALIDCALL, which Load reports as "the file is empty" unless the
    // decoder left a reason.
    if (size == 0) {
        CFileManager::Close(handle);
        return D3DERR_INVALIDCALL;
    }
    char* buffer = (char*)std::malloc(size);
    if (!buffer) {
        CFileManager::Close(handle);
        return E_OUTOFMEMORY;
    }
    size_t got = CFileManager::Read(buffer, 1, size, handle);
    CFileManager::Close(handle);
    *readFailed = got != size;
    GfxResult hr = D3DERR_INVALIDCALL;
    if (got == size)
        hr = GfxCreateTextureFromFileInMemoryEx(g_D3DRender.device, buffer, size, D3DX_DEFAULT, D3DX_DEFAULT, mips, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, texture);
    std::free(buffer);
    return hr;
}

int CTextureManager::Load(const char* name, int mips, int slot)
{
    fileFailed = toldByArchive = false;
    // This default text stands when every slot is taken at the end.
    std::snprintf(failure, sizeof failure, "%s", g_D3DRender.device ? "no free texture slot" : "no drawing device");
    if (!name || !g_D3DRender.device)
        return -1;
    // A slot of -1 means any free slot.
    if (slot >= kMaxTextures || slot < -1) {
        DebugOutF("Texture slot out of range: %d (%s)", slot, name);
        std::snprintf(failure, sizeof failure, "texture slot %d out of range", slot);
        return -1;
    }
    char* path = readPath;
    std::strncpy(path, name, kNameSize - 1);
    path[kNameSize - 1] = 0;
    // Only the first ".bmp" is swapped. Both extensions are four characters long, so the path
    // keeps its length.
    if (g_Settings.bmpToJpg) {
        char* ext = std::strstr(path, ".bmp");
        if (ext)
            std::strcpy(ext, ".jpg");
    }
    // A negative mips value asks for the full chain.
    unsigned levels = mips < 0 ? D3DX_DEFAULT : (unsigned)mips;
    GfxTexture* texture = nullptr;
    GfxResult hr;
    bool readFailed = false;
    // Clears any stale decoder error, so the text read after the load belongs to this file.
    GfxTakeImageError();
    if (g_Settings.useFileManager)
        hr = LoadThroughFileManager(path, levels, &texture, &readFailed);
    else
        hr = GfxCreateTextureFromFileEx(g_D3DRender.device, path, D3DX_DEFAULT, D3DX_DEFAULT, levels, 0,
                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &texture);
    const std::string warning = GfxTakeImageWarning();
    if (!warning.empty())
        DebugOutF("Texture %s: %s", path, warning.c_str());
    if (FAILED(hr) || !texture) {
        // Said as the player can act on it: the file is not there, or it is there but no picture.
        const std::string why = GfxTakeImageError();
        fileFailed = true;
        // The checks run in order: missing file, short read, decoder reason, then invalid call as
        // empty. For example, a zero-byte file with no decoder text ends at "the file is empty".
        if (hr == D3DERR_NOTFOUND) {
            toldByArchive = g_Settings.useFileManager && CFileManager::Refused(FILE_KIND_TEXTURES);
            std::snprintf(failure, sizeof failure, "the file is missing%s",
                          toldByArchive ? ": Data/Textures cannot be read" : "");
        } else if (readFailed)
            std::snprintf(failure, sizeof failure, "the file cannot be read");
        else if (!why.empty())
            std::snprintf(failure, sizeof failure, "the file is no picture that can be read: %s", why.c_str());
        else if (hr == D3DERR_INVALIDCALL)
            std::snprintf(failure, sizeof failure, "the file is empty");
        else {
            std::snprintf(failure, sizeof failure, "the texture cannot be made (error 0x%08X)", (unsigned)hr);
            // A device error is not blamed on the file.
            fileFailed = false;
        }
        return -1;
    }

    // A given slot is taken when it is free or already holds this name. A slot held
    // under another name keeps its texture for its holders: the new one goes to a
    // free slot instead, so nobody's picture changes under them.
    if (slot != -1 && (!textures[slot] || std::strcmp(names[slot], name) == 0)) {
        GfxTexture* old = textures[slot];
        StoreName(names[slot], name);
        textures[slot] = texture;
        mipLevels[slot] = mips;
        // The name is stored as given, before the .jpg swap. Loading the same name into its own
        // slot adds a reference, and the old texture is released only after the new one is in
        // place.
        refCounts[slot] = old ? refCounts[slot] + 1 : 1;
        if (old)
            old->Release();
        return slot;
    }
    for (int i = 0; i < kMaxTextures; ++i) {
        if (!textures[i]) {
            StoreName(names[i], name);
            textures[i] = texture;
            mipLevels[i] = mips;
            refCounts[i] = 1;
            return i;
        }
    }
    // When no slot is free, the new texture is dropped and -1 is returned with the default failure
    // text.
    texture->Release();
    return -1;
}

int CTextureManager::Find(const char* name) const
{
    if (!name)
        return -1;
    for (int i = 0; i < kMaxTextures; ++i)
        if (textures[i] && std::strcmp(names[i], name) == 0)
            return i;
    return -1;
}

// Does no range check. Release checks first, and the other callers pass ids from Find or the loop.
void CTextureManager::FreeSlot(int id)
{
    if (textures[id])
        textures[id]->Release();
    textures[id] = nullptr;
    names[id][0] = 0;
    refCounts[id] = 0;
    mipLevels[id] = 0;
}

void CTextureManager::Release(int id)
{
    if (id < 0 || id >= kMaxTextures || !textures[id])
        return;
    // A live texture with a zero count is logged and left in place.
    if (refCounts[id] == 0) {
        DebugOutF("Texture reference counter in use! (ID: %d; REF: %d; Name: %s", id, 0, names[id]);
        return;
    }
    if (--refCounts[id] == 0)
        FreeSlot(id);
}

void CTextureManager::ReleaseByName(const char* name)
{
    int id = Find(name);
    if (id < 0)
        return;
    if (refCounts[id] == 0) {
        DebugOutF("Texture reference counter in use! (ID: %d; REF: %d; Name: %s)", id, 0, names[id]);
        return;
    }
    if (--refCounts[id] == 0)
        FreeSlot(id);
}

void CTextureManager::ReleaseAllTextures()
{
    DebugOut("CTextureManager::ReleaseAllTextures() start...");
    for (int i = 0; i < kMaxTextures; ++i) {
        if (!textures[i])
            continue;
        // Frees the slot whatever its count, so any holder's id now points at an empty slot.
        DebugOutF("\tTexture lost! (ID: %d; REF: %d; Name: %s)", i, refCounts[i], names[i]);
        FreeSlot(i);
    }
    DebugOut("CTextureManager::ReleaseAllTextures() done!");
    failedNames.clear();
}

GfxTexture* CTextureManager::GetTexture(int id) const
{
    return id >= 0 && id < kMaxTextures ? textures[id] : nullptr;
}

const char* CTextureManager::GetName(int id) const
{
    return id >= 0 && id < kMaxTextures ? names[id] : nullptr;
}

const char* CTextureManager::FindNameByTexture(GfxTexture* texture) const
{
    if (!texture)
        return nullptr;
    // Returns the name of the first slot that holds the pointer.
    for (int i = 0; i < kMaxTextures; ++i)
        if (textures[i] == texture)
            return names[i];
    return nullptr;
}

int CTextureManager::ReplaceTexture(const char* name, GfxTexture* texture)
{
    int id = Find(name);
    if (id < 0)
        return -1;
    // Returns early when the pointer is already in the slot, so the texture it keeps is not
    // released. The name and count are unchanged in either case.
    if (textures[id] == texture)
        return id;
    textures[id]->Release();
    textures[id] = texture;
    return id;
}
