// Ships, weapons (with their bullets) and ship systems from one table each:
// data/Tables/ships.csv, weapons.csv and items.csv, filled into the templates of
// data/Tables/Templates/. Writes every Main.obj, Main_H.obj and Desc_RUS/ENG.pd of
// Data/Space/Ship, Data/Space/Item and Data/Space/Bullet that the tables name, and
// refuses a row whose values are off the game's scales (value_scales.h).
#include "../datagen.h"
#include "tables.h"
#include "../check/value_scales.h"

#include "platform/win/codepage.h"

#include <cstdio>
#include <set>

using namespace datagen;

namespace {

// A description-file line: the label in its 32-character column, then the value.
std::string Labelled(const std::string& label, const std::string& value)
{
    // Pads the label with spaces to exactly 32 characters, or cuts a longer one to 32, so every
    // value starts in the same column; "Item" gets 28 spaces before its value.
    std::string l = label;
    l.resize(32, ' ');
    return l + value + "\n";
}

// Zero-pads to at least four characters without cutting: 7 gives "0007" and 12345 stays "12345".
std::string FourDigits(long v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%04ld", v);
    return b;
}

// Gathers every error instead of stopping at the first, so one run reports all bad rows. Items has
// to run, for both tables, before Ships, because Ships looks models up in itemPaths, itemKinds and
// itemCapacity.
struct Builder {
    explicit Builder(DataSet& s) : set(s) {}
    DataSet& set;
    std::vector<std::string> errors;
    std::map<std::string, std::string> itemPaths;   // model name -> its Main.obj
    std::map<std::string, std::string> itemKinds;   // model name -> its type
    // Filled only from items.csv rows; Ships reads it with operator[], which gives 0 for a model
    // not found here.
    std::map<std::string, double> itemCapacity;

    void Error(const std::string& e) { errors.push_back(e); }

    // A number of the row held to a scale; false (with the error noted) when it is not.
    bool Number(const Table& t, size_t row, const std::string& column, const Range& r, double* v)
    {
        const std::string& text = t.Get(row, column);
        if (!ParseReal(text, v)) {
            Error(t.Where(row) + ": " + column + " \"" + text + "\" is not a number");
            return false;
        }
        const std::string off = OffScale(r, *v);
        if (!off.empty()) {
            Error(t.Where(row) + ": " + column + " " + off);
            return false;
        }
        return true;
    }
    // Checks the cell twice: first as a real number on the four-digit scale, then as an integer.
    // "12.5" passes the first check and fails the second; each failure notes one error.
    bool Whole(const Table& t, size_t row, const std::string& column, long* v)
    {
        double d = 0;
        if (!Number(t, row, column, kFourDigits, &d)) return false;
        if (!ParseInt(t.Get(row, column), v)) {
            Error(t.Where(row) + ": " + column + " must be a whole number");
            return false;
        }
        return true;
    }

    void Write(const Table& t, size_t row, const std::string& templ, const std::map<std::string, std::string>& values,
               const std::string& path)
    {
        // Templates are looked up in the data set by name; a missing or unfillable template notes
        // an error and writes nothing for this row.
        const std::string tpath = "Tables/Templates/" + templ + ".obj";
        if (!set.Has(tpath)) {
            Error(t.Where(row) + ": no template " + tpath);
            return;
        }
        std::string out, error;
        if (!FillTemplate(set.Text(tpath), values, &out, &error)) {
            Error(t.Where(row) + ": " + tpath + ": " + error);
            return;
        }
        // A repeated path is reported, but the second write still happens when MayGenerate allows
        // it.
        if (written.count(path)) Error(t.Where(row) + ": " + path + " is written twice");
        written.insert(path);
        if (MayGenerate(set, path, t.path)) set.AddText(path, out);
    }
    void WriteText(const std::string& path, const std::string& text)
    {
        // Appends a newline to the text; an empty description still gives a one-line file.
        if (MayGenerate(set, path, "its table")) set.AddText(path, text + "\n");
    }
    std::set<std::string> written;

    // Shared by weapons.csv and items.csv. The map v holds every column of the row plus the
    // derived keys added below, and the whole map fills the item template.
    void Items(const Table& t, bool weapons)
    {
        for (size_t r = 0; r < t.rows.size(); ++r) {
            std::map<std::string, std::string> v = RowValues(t, r);
            const std::string& folder = v["folder"];
            const std::string& type = v["type"];
            // The model name is the folder's last segment: "Lasers/L1" gives "L1". With no '/',
            // rfind returns npos, npos + 1 wraps to 0, and the whole folder becomes the name.
            const std::string name = folder.substr(folder.rfind('/') + 1);
            const std::string path = "Data/Space/Item/" + folder + "/Main.obj";
            // The maps are shared by both tables, so a name repeated across weapons.csv and
            // items.csv is reported too; the later row's path and type replace the earlier ones.
            if (itemPaths.count(name)) Error(t.Where(r) + ": model " + name + " given twice");
            itemPaths[name] = path;
            itemKinds[name] = type;
            long ammo = 0;
            double reload = 0, capacity = 0, real = 0;
            // A bad ammo value skips the rest of the row, including its files, but its name is
            // already registered, so a ship can still list it.
            if (!Whole(t, r, "ammo", &ammo)) continue;
            v["ammo4"] = FourDigits(ammo);
            // Range and shot speed are only checked against the scale here; the parsed value is
            // discarded and a failure does not stop the row.
            for (const char* c : {"range", "shot_speed"}) Number(t, r, c, kFourDigits, &real);
            if (weapons) {
                v["capacity"] = "0";
                if (type == "GTYPE_LASER_WEAPON") Number(t, r, "reload", kLaserReload, &reload);
                else if (type == "GTYPE_ROCKT_WEAPON" || type == "GTYPE_MISSL_WEAPON") Number(t, r, "reload", kLauncherReload, &reload);
                else Error(t.Where(r) + ": type " + type + " is not a weapon's");
                // Every weapon gets exactly one bullet, listed with the same 32-column label
                // layout. Its file is written before the item's own.
                const std::string bullet = "Data/Space/Bullet/" + v["bullet"] + "/Main.obj";
                v["bullet_count"] = "1";
                v["bullets"] = Labelled("Bullet", bullet);
                Bullet(t, r, v, bullet);
            } else {
                Number(t, r, "capacity", kFourDigits, &capacity);
                itemCapacity[name] = capacity;
                v["bullet_count"] = "0";
                v["bullets"] = "";
            }
            Write(t, r, "item", v, path);
            const std::string dir = "Data/Space/Item/" + folder + "/";
            WriteText(dir + "Desc_ENG.pd", v["desc_eng"]);
            WriteText(dir + "Desc_RUS.pd", v["desc_rus"]);
        }
    }

    // Starts from the weapon's row values and overrides only name and look, so the bullet template
    // can use any weapon column.
    void Bullet(const Table& t, size_t r, const std::map<std::string, std::string>& item, const std::string& path)
    {
        std::map<std::string, std::string> v = item;
        v["name"] = item.at("bullet");
        v["look"] = item.at("bullet_look");
        double damage = 0, speed = 0, maxSpeed = 0, inertia = 0, flight = 0;
        long maxWhole = 0;
        Number(t, r, "damage", kDamage, &damage);
        if (Whole(t, r, "max_speed", &maxWhole)) v["max_speed4"] = FourDigits(maxWhole);
        // When max_speed fails its check, maxSpeed stays 0 and the comparisons below run against
        // 0.
        maxSpeed = (double)maxWhole;
        Number(t, r, "speed", kFourDigits, &speed);
        if (speed > maxSpeed) Error(t.Where(r) + ": bullet speed above its maximum");
        // When the cell fails Number, this adds a second error for the same cell.
        if (!Number(t, r, "inertia", kFourDigits, &inertia) || inertia <= 0) Error(t.Where(r) + ": turn inertia must be above 0");
        if (!Number(t, r, "flight", kFourDigits, &flight) || flight <= 0) Error(t.Where(r) + ": flight time must be above 0");
        // The lead point assumes the item's shot speed; a bolt of another speed misses.
        double shot = 0;
        // Only lasers are checked: shot_speed 300 needs max_speed 300 exactly, compared as reals.
        if (item.at("type") == "GTYPE_LASER_WEAPON" && ParseReal(item.at("shot_speed"), &shot) && shot != maxSpeed)
            Error(t.Where(r) + ": a laser's shot speed must be its bolt's speed");
        // A weapon aims (or locks) at what lies within its range: the bullet has to reach it.
        double range = 0;
        // A bolt's reach is max_speed times flight: max_speed 400 with flight 2 reaches 800, so a
        // range of 900 is refused.
        if (ParseReal(item.at("range"), &range) && range > maxSpeed * flight)
            Error(t.Where(r) + ": range " + item.at("range") + " beyond what its bullet reaches (maximum speed x flight time)");
        // The template name is prefixed with "bullet_": bullet_template "laser" reads
        // Tables/Templates/bullet_laser.obj.
        Write(t, r, "bullet_" + item.at("bullet_template"), v, path);
    }

    void Ships(const Table& t)
    {
        for (size_t r = 0; r < t.rows.size(); ++r) {
            std::map<std::string, std::string> v = RowValues(t, r);
            double hull = 0, engine = 0, m = 0, rating = 0;
            long hullWhole = 0, engineWhole = 0;
            // The four-digit key falls back to "0000" when either check fails, so the template
            // always finds it.
            if (Number(t, r, "hull", kShipHull, &hull) && ParseInt(v["hull"], &hullWhole)) v["hull4"] = FourDigits(hullWhole);
            else v["hull4"] = "0000";
            if (Number(t, r, "engine", kShipEngine, &engine) && ParseInt(v["engine"], &engineWhole)) v["engine4"] = FourDigits(engineWhole);
            else v["engine4"] = "0000";
            Number(t, r, "manoeuvring", kShipManoeuvring, &m);
            Number(t, r, "rating", kFourDigits, &rating);
            std::string lines;
            int count = 0;
            bool transport = false;
            // Each listed model becomes an Item line with its Main.obj path. Unknown models are
            // reported and skipped, so they do not count toward item_count.
            for (const std::string& model : SplitList(v["items"])) {
                auto it = itemPaths.find(model);
                if (it == itemPaths.end()) {
                    Error(t.Where(r) + ": item " + model + " is in neither weapons.csv nor items.csv");
                    continue;
                }
                if (itemKinds[model] == "GTYPE_CARGOSYSTEM") {
                    transport = true;
                    // Cargo capacity is checked against kCargo here, once for each ship that lists
                    // the system, not when the item row is read.
                    const std::string off = OffScale(kCargo, itemCapacity[model]);
                    if (!off.empty()) Error(t.Where(r) + ": item " + model + " " + off);
                }
                lines += Labelled("Item", it->second);
                ++count;
            }
            // Checked after the loop; the ship's files are still written with all found items.
            if (count > 10) Error(t.Where(r) + ": more than 10 items");
            v["items"] = lines;
            v["item_count"] = std::to_string(count);
            // A ship with a cargo bay turns a rotor over its fin.
            const std::string rotor = "Tables/Templates/rotor.obj";
            if (transport && !set.Has(rotor)) Error(t.Where(r) + ": no template " + rotor);
            v["rotor"] = transport ? set.Text(rotor) : "";
            // A transport gets one more effect, matching the rotor block inserted above.
            v["effect_count"] = transport ? "4" : "3";
            v["type"] = "GTYPE_SP_NPCSHIP";
            const std::string dir = "Data/Space/Ship/" + v["folder"] + "/";
            Write(t, r, v["template"], v, dir + "Main.obj");
            // "yes" writes a second file from the same template with the hero type and a replaced
            // comment. Any value other than "yes" or "no" is an error, and then only Main.obj is
            // written.
            if (v["human"] == "yes") {
                // The same ship flown by a player: loaded from "_H.obj" it counts as human-piloted.
                v["comment"] = v["name"] + ": flown by a player";
                v["type"] = "GTYPE_SP_HEROSHIP";
                Write(t, r, v["template"], v, dir + "Main_H.obj");
            } else if (v["human"] != "no") {
                Error(t.Where(r) + ": human must be yes or no");
            }
        }
    }
};

// Any path other than the two item tables gets the ships.csv columns.
std::vector<std::string> Columns(const std::string& table)
{
    if (table == "Tables/weapons.csv")
        return {"folder", "name", "type", "sound", "range", "shot_speed", "reload", "ammo", "bullet", "bullet_template",
                "bullet_look", "damage", "max_speed", "speed", "inertia", "flight", "desc_eng", "desc_rus"};
    if (table == "Tables/items.csv")
        return {"folder", "name", "type", "sound", "range", "shot_speed", "capacity", "reload", "ammo", "desc_eng", "desc_rus"};
    return {"folder", "template", "human", "comment", "name", "hull", "rating", "engine", "manoeuvring", "items"};
}

} // namespace

DATAGEN_GENERATOR(00_object_tables)
{
    Table weapons, items, ships;
    std::string error;
    // The tables are read in this order; the first unreadable table or missing column prints its
    // error and stops before anything is built.
    for (auto [path, table] : {std::pair{"Tables/weapons.csv", &weapons}, std::pair{"Tables/items.csv", &items},
                               std::pair{"Tables/ships.csv", &ships}}) {
        if (!ReadTable(set, path, table, &error) || !RequireColumns(*table, Columns(path), &error)) {
            std::fprintf(stderr, "datagen: %s\n", error.c_str());
            return false;
        }
    }
    Builder b(set);
    b.Items(weapons, true);
    b.Items(items, false);
    b.Ships(ships);
    // Messages carry cell text and are converted from CP1251 to UTF-8 only when printed.
    for (const std::string& e : b.errors) std::fprintf(stderr, "datagen: %s\n", Cp1251ToUtf8(e.c_str()).c_str());
    // Any error fails the generator, but files added before it stay in the set.
    return b.errors.empty();
}
