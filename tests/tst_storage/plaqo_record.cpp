// The settings record for the shell scenarios, so that they neither retype its values nor
// talk to the store's own format:
//
//   plaqo_record rows                      each value in the record's order: NAME|TYPE
//   plaqo_record dump CONFIG               each stored value: NAME|TYPE|HEX, sorted
//   plaqo_record put CONFIG NAME TYPE HEX  stores one value
//
// TYPE is the registry's number (4 an integer, 1 a string); CONFIG is the plate's
// XDG_CONFIG_HOME. The store is reached through RawStore, as tst_storage reaches it.

#include "RawStore.h"
#include "SettingsRecord.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const kKey = "Software\\Quillmoor\\Plaqo";

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool Unhex(const std::string& hex, std::string& out) {
    if (hex.size() % 2) return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const std::string pair = hex.substr(i, 2);
        if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
        out += char(std::stoi(pair, nullptr, 16));
    }
    return true;
}

int Usage() {
    std::cerr << "usage: plaqo_record rows | dump CONFIG | put CONFIG NAME TYPE HEX\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "rows" && argc == 2) {
        for (const Setting& s : SettingsRecord())
            std::cout << s.name << '|' << (s.type == RecordType::String ? 1 : 4) << '\n';
        return 0;
    }
    if (verb == "dump" && argc == 3) {
        const RawStore store(RawStore::InPlace{argv[2]});
        std::vector<std::string> lines;
        for (const auto& [name, v] : store.Values(kKey))
            lines.push_back(name + '|' + std::to_string(v.type) + '|' + Hex(v.data));
        std::sort(lines.begin(), lines.end());
        for (const std::string& l : lines) std::cout << l << '\n';
        return 0;
    }
    if (verb == "put" && argc == 6) {
        std::string data;
        if (!Unhex(argv[5], data)) return Usage();
        RawStore store(RawStore::InPlace{argv[2]});
        store.Put(kKey, argv[3], std::uint32_t(std::stoul(argv[4])), data);
        return 0;
    }
    return Usage();
}
