/*
 * A profile is kept as its list of lines, each with its own text and line ending, so Text writes
 * back untouched lines as they were read. Find and Set match section and key names without regard
 * to case, in the first matching section only. The GetPrivateProfile and WritePrivateProfileString
 * functions build a fresh ProfileText for each call: they load, look up or change one value, and
 * for a write, save it through WritePlayerFile.
 */
#include "platform/win/profile.h"
#include "platform/win/directory.h"
#include "platform/win/player_file.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

bool EqualNoCase(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

void SplitLines(const std::string& text, std::vector<IniLine>* lines)
{
    size_t pos = 0;
    // "a\r\nb" gives two lines, the first marked crlf; a final newline adds no empty line, since
    // the loop stops once pos reaches the end.
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        IniLine l;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            l.crlf = true;
        }
        l.raw = line;
        lines->push_back(l);
        if (nl == std::string::npos)
            break;
        pos = nl + 1;
    }
}

// "[name]" -> name, else false.
bool SectionName(const std::string& raw, std::string* name)
{
    std::string t = Trim(raw);
    if (t.size() < 2 || t[0] != '[')
        return false;
    // Anything after the first ']' is dropped: "[Game] ; note" names Game, and "[]" gives an empty
    // name.
    size_t close = t.find(']');
    if (close == std::string::npos)
        return false;
    *name = Trim(t.substr(1, close - 1));
    return true;
}

// "key=value" -> trimmed key and value.
bool KeyValue(const std::string& raw, std::string* key, std::string* value)
{
    // Splits at the first '=': "a = b=c" gives key a and value "b=c"; an empty key is still
    // accepted here.
    size_t eq = raw.find('=');
    if (eq == std::string::npos)
        return false;
    *key = Trim(raw.substr(0, eq));
    *value = Trim(raw.substr(eq + 1));
    return true;
}

// The range [begin, end) of the section's body lines; false when the section is missing.
bool FindSection(const std::vector<IniLine>& lines, const char* section, size_t* header, size_t* end)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (SectionName(lines[i].raw, &name) && EqualNoCase(name, section)) {
            size_t j = i + 1;
            std::string other;
            // The body runs to the next header or the end; a later section of the same name is
            // never looked at.
            while (j < lines.size() && !SectionName(lines[j].raw, &other))
                ++j;
            *header = i;
            *end = j;
            return true;
        }
    }
    return false;
}

} // namespace

bool ProfileText::Load(const char* path)
{
    lines_.clear();
    exists_ = false;
    if (!path)
        return false;
    std::string text;
    const PlayerFileRead read = ReadPlayerFile(path, &text);
    if (read == PLAYER_FILE_REFUSED)
        return false;
    // A missing file still loads, as an empty profile, so a later Set and Save can create it.
    exists_ = read == PLAYER_FILE_READ;
    SplitLines(text, &lines_);
    return true;
}

bool ProfileText::Find(const char* section, const char* key, std::string* value) const
{
    if (!section || !key)
        return false;
    size_t header, end;
    if (!FindSection(lines_, section, &header, &end))
        return false;
    for (size_t i = header + 1; i < end; ++i) {
        std::string k, v;
        if (KeyValue(lines_[i].raw, &k, &v) && EqualNoCase(k, key)) {
            // Only a matching pair of quotes is stripped: 'x' gives x, while 'x" is kept whole.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            *value = v;
            return true;
        }
    }
    return false;
}

bool ProfileText::Set(const char* section, const char* key, const char* value)
{
    if (!section)
        return false;
    std::vector<IniLine>& lines = lines_;
    // New lines take the ending of the file's first line.
    const bool crlf = !lines.empty() && lines[0].crlf;
    size_t header, end;
    const bool hasSection = FindSection(lines, section, &header, &end);
    if (!key) {
        // A null key removes the header and its whole body; false when there was no such section.
        if (hasSection)
            lines.erase(lines.begin() + long(header), lines.begin() + long(end));
        return hasSection;
    }
    if (hasSection) {
        for (size_t i = header + 1; i < end; ++i) {
            std::string k, v;
            if (KeyValue(lines[i].raw, &k, &v) && EqualNoCase(k, key)) {
                if (!value)
                    lines.erase(lines.begin() + long(i));
                else
                    lines[i].raw = std::string(key) + "=" + value;
                return true;
            }
        }
        if (!value)
            return false;
        // After the section's last non-blank line.
        size_t at = end;
        // Trailing blank lines stay after the new key: with a body of "a=1" then a blank line, the
        // key goes in before the blank.
        while (at > header + 1 && Trim(lines[at - 1].raw).empty())
            --at;
        IniLine l;
        l.raw = std::string(key) + "=" + value;
        l.crlf = crlf;
        lines.insert(lines.begin() + long(at), l);
        return true;
    }
    if (!value)
        return false;
    IniLine h, l;
    h.raw = std::string("[") + section + "]";
    h.crlf = l.crlf = crlf;
    l.raw = std::string(key) + "=" + value;
    lines.push_back(h);
    lines.push_back(l);
    return true;
}

std::string ProfileText::Text() const
{
    std::string text;
    for (const IniLine& l : lines_) {
        text += l.raw;
        // Every line gets an ending, the last included, so a file read without a final newline is
        // written back with one.
        text += l.crlf ? "\r\n" : "\n";
    }
    return text;
}

bool ProfileText::Save(const char* path) const
{
    const std::string text = Text();
    return path && WritePlayerFile(path, text.data(), text.size());
}

int ProfileText::DamagedLines(int* first) const
{
    int count = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const std::string& raw = lines_[i].raw;
        const std::string t = Trim(raw);
        std::string name, key, value;
        // A line passes when it is blank, a ';' or '#' comment, a header, or key=value with a key,
        // and holds no control byte but tab; *first is 1-based, so index 2 gives 3.
        bool ok = t.empty() || t[0] == ';' || t[0] == '#' || SectionName(raw, &name) ||
                  (KeyValue(raw, &key, &value) && !key.empty());
        for (char c : raw)
            ok = ok && (static_cast<unsigned char>(c) >= 0x20 || c == '\t');
        if (!ok && count++ == 0 && first)
            *first = int(i) + 1;
    }
    return count;
}

unsigned GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                 char* out, unsigned size, const char* path)
{
    if (!out || size == 0)
        return 0;
    ProfileText profile;
    std::string value;
    if (!profile.Load(path) || !profile.Find(section, key, &value))
        value = Trim(defaultValue ? defaultValue : "");
    // At most size - 1 bytes and a terminator: "abcdef" into size 4 gives "abc" and returns 3.
    size_t n = value.size() < size - 1 ? value.size() : size - 1;
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return unsigned(n);
}

int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* path)
{
    ProfileText profile;
    std::string value;
    if (!profile.Load(path) || !profile.Find(section, key, &value))
        return defaultValue;
    // atoi reads the leading digits: "12abc" gives 12, and a value with none gives 0, not the
    // default.
    return std::atoi(value.c_str());
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path)
{
    // A file that exists but cannot be read is never written from nothing.
    ProfileText profile;
    if (!section || !profile.Load(path))
        return false;
    // A Set that changes nothing (removing an absent key or section) returns true without writing
    // the file.
    return !profile.Set(section, key, value) || profile.Save(path);
}
