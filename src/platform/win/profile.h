// Profile strings (INI files) with the Windows semantics the game relies on:
// sections and keys match case-insensitively, values are trimmed (and lose one
// pair of surrounding quotes), writes change the file in place keeping every
// other line, and create the file, section or key as needed.
#pragma once
#include <string>
#include <vector>

struct IniLine {
    std::string raw;  // without the line end
    bool crlf = false;
};

// A profile read once, looked up and changed in memory and written back in one safe write
// (platform/win/player_file.h), so several keys change together or not at all.
class ProfileText {
public:
    // A missing file loads empty; false when the file is there but cannot be read, and
    // nothing may then be written in its place.
    bool Load(const char* path);
    bool Exists() const { return exists_; }
    bool Find(const char* section, const char* key, std::string* value) const;
    // As WritePrivateProfileString changes the file; false when nothing changed.
    bool Set(const char* section, const char* key, const char* value);
    bool Save(const char* path) const;
    // The file as Save writes it.
    std::string Text() const;
    // Lines that are neither blank, a comment, a section nor a key (binary junk among them):
    // how many, and the number of the first (from 1).
    int DamagedLines(int* first) const;

private:
    std::vector<IniLine> lines_;
    bool exists_ = false;
};

// Copies the value (or the default when the file, section or key is missing) into
// out, truncated to size - 1 characters; returns the number of characters copied.
unsigned GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                 char* out, unsigned size, const char* path);
// The leading decimal number of the value, or the default when the key is missing.
int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* path);
// Writes key = value. A null value deletes the key; a null key deletes the section. False
// (the file untouched) when the file cannot be read or written.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path);
