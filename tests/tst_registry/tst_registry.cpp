// The store's reading and writing rules against the real per-user store of this system.

#include "RawStore.h"
#include "RegistryBackend.h"
#include "TRegistry.h"
#include "check.h"

#include "Cp932.h"
#include "Exception.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

using namespace std::string_literals;

namespace {

// Type numbers as stored; Put and Get pass them through unchanged, and on Windows they are the
// registry's string, expandable string, binary, little-endian 32-bit and big-endian 32-bit types.
constexpr std::uint32_t kSz = 1, kExpandSz = 2, kBinary = 3, kDword = 4, kDwordBigEndian = 5;

// What a read gives: a value, or the message of its failure.
struct Outcome {
    // All three fields take part in a comparison, so a string outcome carries number 0 and an
    // integer outcome empty text.
    bool failed;
    std::string text; // the string read, or the failure's message
    std::int32_t number = 0;
};
Outcome Str(const std::string& s) { return {false, s}; }
Outcome Int(std::int32_t n) { return {false, "", n}; }
Outcome Fail(const std::string& message) { return {true, message}; }

// Turns the registry's exception into a failed Outcome carrying its Message; any other exception
// passes out unchanged.
template <class F> Outcome Try(F read) {
    try {
        return read();
    } catch (const ERegistryException& e) {
        return Fail(e.Message);
    }
}

// present false means V is never put; asString and asInteger are what ReadString and ReadInteger
// must give for the row.
struct ReadRow {
    const char* label;
    bool present;
    std::uint32_t type;
    std::string data;
    Outcome asString;
    Outcome asInteger;
};

// The char8_t literal is reinterpreted as plain chars so UTF-8 text compares with a std::string.
std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// 39 characters plus the NUL the table appends make the 40-byte stored value.
const std::string kForty(39, 'x');
const std::string kCp932 = "\x87\x40\xFB\xFC\xB1"; // "①髙ｱ": NEC row, IBM row, half-width kana
const std::string kFace =
    "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E"; // "ＭＳ Ｐゴシック"

// Every kind of stored value against the string and the integer read.
const ReadRow kReadRows[] = {
    {"absent", false, 0, "", Str(""), Fail(ReadFailure("V"))},
    {"empty string", true, kSz, "\0"s, Str(""), Fail(TypeFailure("V"))},
    {"string type, no data", true, kSz, "", Str(""), Fail(TypeFailure("V"))},
    {"string of 1 byte", true, kSz, "A\0"s, Str("A"), Fail(TypeFailure("V"))},
    {"string of 3 bytes", true, kSz, "365\0"s, Str("365"), Fail(TypeFailure("V"))},
    {"string of 4 bytes", true, kSz, "1234\0"s, Str("1234"), Fail(ReadFailure("V"))},
    {"string without its NUL", true, kSz, "abc", Str("abc"), Fail(TypeFailure("V"))},
    {"string with a NUL inside", true, kSz, "ab\0cd\0"s, Str("ab"), Fail(ReadFailure("V"))},
    {"short string with a NUL inside", true, kSz, "a\0b\0"s, Str("a"), Fail(TypeFailure("V"))},
    {"code page 932 string", true, kSz, kCp932 + '\0', Str(kCp932), Fail(ReadFailure("V"))},
    {"40-byte string", true, kSz, kForty + '\0', Str(kForty), Fail(ReadFailure("V"))},
    {"expandable string", true, kExpandSz, "%TEMP%\\a\0"s, Str("%TEMP%\\a"),
     Fail(ReadFailure("V"))},
    {"expandable string of 3 bytes", true, kExpandSz, "%A%\0"s, Str("%A%"), Fail(TypeFailure("V"))},
    {"raw bytes, 4", true, kBinary, "\x6D\x01\0\0"s, Fail(TypeFailure("V")),
     Fail(TypeFailure("V"))},
    {"raw bytes, 5", true, kBinary, "\x6D\x01\0\0\0"s, Fail(TypeFailure("V")),
     Fail(ReadFailure("V"))},
    {"raw bytes, none", true, kBinary, "", Str(""), Fail(TypeFailure("V"))},
    {"integer 365", true, kDword, Le32(365), Fail(TypeFailure("V")), Int(365)},
    {"integer -500", true, kDword, Le32(std::uint32_t(-500)), Fail(TypeFailure("V")), Int(-500)},
    {"integer clBtnFace", true, kDword, Le32(0x8000000F), Fail(TypeFailure("V")),
     Int(std::int32_t(0x8000000F))},
    {"integer 256, low byte 0", true, kDword, Le32(256), Fail(TypeFailure("V")), Int(256)},
    {"integer 0", true, kDword, Le32(0), Fail(TypeFailure("V")), Int(0)},
    // Never written by the program; the missing high bytes count as 0.
    {"integer of 2 bytes", true, kDword, "\x34\x92"s, Fail(TypeFailure("V")), Int(0x9234)},
    {"integer of no bytes", true, kDword, "", Str(""), Int(0)},
    {"integer of 5 bytes", true, kDword, "\1\0\0\0\0"s, Fail(TypeFailure("V")),
     Fail(ReadFailure("V"))},
    {"big-endian integer", true, kDwordBigEndian, "\0\0\1\x6D"s, Fail(TypeFailure("V")),
     Fail(TypeFailure("V"))},
};

// A mismatch is reported with both outcomes, each prefixed "failure" when it failed, followed by
// its text and number.
void CheckOutcome(const char* label, const char* what, const Outcome& got, const Outcome& want) {
    bool same = got.failed == want.failed && got.text == want.text && got.number == want.number;
    if (!same)
        check::Fail(__FILE__, __LINE__,
                    std::string(label) + ", " + what + ": got " + (got.failed ? "failure " : "") +
                        check::Show(got.text) + " " + std::to_string(got.number) + ", expected " +
                        (want.failed ? "failure " : "") + check::Show(want.text) + " " +
                        std::to_string(want.number));
}

} // namespace

// By the table, an integer read of a non-integer value fails with the type message when its data
// is at most 4 bytes and with the read message when longer: "365\0" (4 bytes) against "1234\0" (5
// bytes). A 2-byte integer reads little-endian with zero high bytes, "\x34\x92" giving 0x9234, and
// data of no bytes reads as "" as a string.
CASE("reading every kind of stored value") {
    for (const auto& row : kReadRows) {
        // A fresh store for each row, so nothing from an earlier row remains.
        RawStore store;
        // A neighbour keeps the key in existence when the value itself is absent.
        store.Put(kTestKeyRaw, "Other", kDword, Le32(7));
        if (row.present) store.Put(kTestKeyRaw, "V", row.type, row.data);

        TRegistry reg;
        // The neighbour keeps this open succeeding even in the absent row, so every failure comes
        // from the value read and not from the key.
        CHECK(reg.OpenKey(kTestKey, false));
        CheckOutcome(row.label, "string", Try([&] { return Str(reg.ReadString("V")); }),
                     row.asString);
        CheckOutcome(row.label, "integer", Try([&] { return Int(reg.ReadInteger("V")); }),
                     row.asInteger);
        // A Boolean is the integer, not 0; its failures are the integer's.
        Outcome wantBool = row.asInteger.failed ? row.asInteger : Int(row.asInteger.number != 0);
        CheckOutcome(row.label, "Boolean", Try([&] { return Int(reg.ReadBool("V")); }), wantBool);
    }
}

// "Height" and "Tenmetu" are never stored and give the read message; "Width" holds a string and
// "Name" an integer, so each gives the type message under the name that was asked for.
CASE("a failure names the value as it was asked for") {
    RawStore store;
    store.Put(kTestKeyRaw, "Width", kSz, "365\0"s);
    store.Put(kTestKeyRaw, "Name", kDword, Le32(1));
    TRegistry reg;
    CHECK(reg.OpenKey(kTestKey, false));
    std::string msg;
    CHECK_THROWS(ERegistryException, reg.ReadInteger("Width"), msg);
    CHECK_EQ(msg, TypeFailure("Width"));
    CHECK_THROWS(ERegistryException, reg.ReadInteger("Height"), msg);
    CHECK_EQ(msg, ReadFailure("Height"));
    CHECK_THROWS(ERegistryException, reg.ReadString("Name"), msg);
    CHECK_EQ(msg, TypeFailure("Name"));
    CHECK_THROWS(ERegistryException, reg.ReadBool("Tenmetu"), msg);
    CHECK_EQ(msg, ReadFailure("Tenmetu"));
    // The texts read as intended once decoded.
    CHECK_EQ(cp932::ToUtf8(ReadFailure("Width")), Utf8(u8"'Width' の取得に失敗しました"));
    CHECK_EQ(cp932::ToUtf8(TypeFailure("Width")), Utf8(u8"'Width' のﾃﾞｰﾀ型が不正です"));
    CHECK_EQ(cp932::ToUtf8(WriteFailure("Width")), Utf8(u8"'Width' の設定に失敗しました"));
}

CASE("names of keys and values ignore case") {
    RawStore store;
    // The value is stored as "width" and the key is opened in lower case, so both the read of
    // "WIDTH" and the write of "Width" must match it without regard to case.
    store.Put(kTestKeyRaw, "width", kDword, Le32(365));
    TRegistry reg;
    std::string lower = kTestKey;
    // Passing each char through unsigned char keeps std::tolower defined for bytes above 127.
    for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    CHECK(reg.OpenKey(lower, false));
    CHECK_EQ(reg.ReadInteger("WIDTH"), 365);
    reg.CloseKey();

    CHECK(reg.OpenKey(kTestKey, true));
    reg.WriteInteger("Width", 132);
    reg.CloseKey();
    CHECK_EQ(store.Get(kTestKeyRaw, "width").data, Le32(132));
}

CASE("opening for reading never creates the key and never fails") {
    RawStore store;
    {
        TRegistry reg;
        // On a fresh store the open returns false instead of throwing, and the key stays closed.
        CHECK(!reg.OpenKey(kTestKey, false));
        // Nothing is open: a read cannot succeed.
        std::string msg;
        CHECK_THROWS(ERegistryException, reg.ReadInteger("Width"), msg);
        CHECK_EQ(msg, ReadFailure("Width"));
    }
    // Neither the key nor its parent was created by the failed open.
    CHECK(!store.KeyExists(kTestKeyRaw));
    CHECK(!store.KeyExists(kTestParent));

    // The parent alone is not the key.
    store.Put(kTestParent, "Width", kDword, Le32(1));
    TRegistry reg;
    // Put created the parent and its own parent only, so the child key is still missing.
    CHECK(!reg.OpenKey(kTestKey, false));
    CHECK(!store.KeyExists(kTestKeyRaw));
}

CASE("opening for writing creates the key and its parents") {
    RawStore store;
    TRegistry reg;
    // Opening for writing makes all three levels at once, before any value is written.
    CHECK(reg.OpenKey(kTestKey, true));
    CHECK(store.KeyExists(kTestTop));
    CHECK(store.KeyExists(kTestParent));
    CHECK(store.KeyExists(kTestKeyRaw));
    // The key exists even before a value is written, and is found again.
    reg.CloseKey();
    CHECK(reg.OpenKey(kTestKey, false));
    CHECK(reg.OpenKey(kTestKey, true));
}

CASE("written values hold the registry's types and bytes") {
    struct Row {
        const char* label;
        void (*write)(TRegistry&);
        std::uint32_t type;
        std::string data;
    };
    // Integers are stored as 4 little-endian bytes: -500 is 0x100000000 - 500 = 0xFFFFFE0C, giving
    // "\x0C\xFE\xFF\xFF", and INT32_MIN gives "\0\0\0\x80". Booleans are stored as the integers 1
    // and 0, and strings carry one terminating NUL.
    const Row rows[] = {
        {"integer 365", [](TRegistry& r) { r.WriteInteger("V", 365); }, kDword, Le32(365)},
        {"integer -500", [](TRegistry& r) { r.WriteInteger("V", -500); }, kDword,
         "\x0C\xFE\xFF\xFF"s},
        {"integer clBtnFace", [](TRegistry& r) { r.WriteInteger("V", std::int32_t(0x8000000F)); },
         kDword, "\x0F\0\0\x80"s},
        {"integer min", [](TRegistry& r) { r.WriteInteger("V", INT32_MIN); }, kDword,
         "\0\0\0\x80"s},
        {"true", [](TRegistry& r) { r.WriteBool("V", true); }, kDword, "\1\0\0\0"s},
        {"false", [](TRegistry& r) { r.WriteBool("V", false); }, kDword, "\0\0\0\0"s},
        {"string", [](TRegistry& r) { r.WriteString("V", "Name"); }, kSz, "Name\0"s},
        {"empty string", [](TRegistry& r) { r.WriteString("V", ""); }, kSz, "\0"s},
        {"code page 932 string", [](TRegistry& r) { r.WriteString("V", kCp932); }, kSz,
         kCp932 + '\0'},
        {"face name", [](TRegistry& r) { r.WriteString("V", kFace); }, kSz, kFace + '\0'},
    };
    for (const auto& row : rows) {
        RawStore store;
        // Writing replaces a value of another type.
        store.Put(kTestKeyRaw, "V", kBinary, "\xAA\xBB\xCC\xDD\xEE"s);
        {
            // The TRegistry ends inside this block, so whatever it holds back is finished before
            // the raw store is read.
            TRegistry reg;
            CHECK(reg.OpenKey(kTestKey, true));
            row.write(reg);
        }
        auto v = store.Get(kTestKeyRaw, "V");
        if (!v.present || v.type != row.type || v.data != row.data)
            check::Fail(__FILE__, __LINE__,
                        std::string(row.label) + ": stored type " + std::to_string(v.type) +
                            " data " + check::Show(v.data) + ", expected type " +
                            std::to_string(row.type) + " data " + check::Show(row.data));
    }
}

CASE("the whole record is read back as written") {
    RawStore store;
    {
        TRegistry reg;
        CHECK(reg.OpenKey(kTestKey, true));
        reg.WriteInteger("Width", 365);
        reg.WriteInteger("Height", 132);
        reg.WriteInteger("Top", -20);
        reg.WriteInteger("Left", -500);
        reg.WriteString("Name", kCp932);
        reg.WriteString("Font", kFace);
        reg.WriteInteger("FColor", 0x000000FF);
        reg.WriteInteger("FSize", 48);
        reg.WriteInteger("BColor", std::int32_t(0x8000000F));
        reg.WriteBool("Tenmetu", true);
        reg.WriteBool("Memo", false);
        reg.CloseKey();
    }
    // A new object reads the record, so every value must come from the store and not from the
    // writer's state.
    TRegistry reg;
    CHECK(reg.OpenKey(kTestKey, false));
    CHECK_EQ(reg.ReadInteger("Width"), 365);
    CHECK_EQ(reg.ReadInteger("Height"), 132);
    CHECK_EQ(reg.ReadInteger("Top"), -20);
    CHECK_EQ(reg.ReadInteger("Left"), -500);
    CHECK_EQ(reg.ReadString("Name"), kCp932);
    CHECK_EQ(reg.ReadString("Font"), kFace);
    CHECK_EQ(reg.ReadInteger("FColor"), 0xFF);
    CHECK_EQ(reg.ReadInteger("FSize"), 48);
    // 0x8000000F has its top bit set, so as an int32 it is negative and must come back with its
    // sign.
    CHECK_EQ(reg.ReadInteger("BColor"), std::int32_t(0x8000000F));
    CHECK_EQ(reg.ReadBool("Tenmetu"), true);
    CHECK_EQ(reg.ReadBool("Memo"), false);
}

CASE("values other than the written ones are left alone") {
    RawStore store;
    store.Put(kTestKeyRaw, "Other", kBinary, "\1\2\3"s);
    store.Put(kTestKeyRaw, "Height", kSz, "keep\0"s);
    // Values of the same name in the parent and in a child key must survive writes to the key
    // itself.
    store.Put(kTestParent, "Width", kDword, Le32(11));
    store.Put(kTestKeyRaw + "\\Child"s, "Width", kDword, Le32(22));
    {
        TRegistry reg;
        CHECK(reg.OpenKey(kTestKey, true));
        reg.WriteInteger("Width", 365);
        reg.WriteString("Name", "x");
    }
    auto other = store.Get(kTestKeyRaw, "Other");
    CHECK(other.present);
    CHECK_EQ(other.type, kBinary);
    CHECK_EQ(other.data, "\1\2\3"s);
    CHECK_EQ(store.Get(kTestKeyRaw, "Height").data, "keep\0"s);
    CHECK_EQ(store.Get(kTestParent, "Width").data, Le32(11));
    CHECK_EQ(store.Get(kTestKeyRaw + "\\Child"s, "Width").data, Le32(22));
    CHECK_EQ(store.Get(kTestKeyRaw, "Width").data, Le32(365));
    // Reading, too, sees only the key's own values.
    store.Put(kTestParent, "Memo", kDword, Le32(1));
    TRegistry reg;
    CHECK(reg.OpenKey(kTestKey, false));
    CHECK_EQ(reg.ReadInteger("Width"), 365);
    std::string msg;
    // Memo exists only in the parent, so reading it through the key fails as a missing value.
    CHECK_THROWS(ERegistryException, reg.ReadInteger("Memo"), msg);
    CHECK_EQ(msg, ReadFailure("Memo"));
}

CASE("a key that cannot be created fails every write, naming the value") {
    RawStore store;
    if (!store.BlockKeyCreation()) SKIP_CASE("no way to refuse a key on this system");
    TRegistry reg;
    // The open fails; each later write then throws the write message naming its own value, and the
    // final check shows nothing was created.
    CHECK(!reg.OpenKey(kTestKey, true));
    std::string msg;
    CHECK_THROWS(ERegistryException, reg.WriteInteger("Width", 365), msg);
    CHECK_EQ(msg, WriteFailure("Width"));
    CHECK_THROWS(ERegistryException, reg.WriteString("Name", "x"), msg);
    CHECK_EQ(msg, WriteFailure("Name"));
    CHECK_THROWS(ERegistryException, reg.WriteBool("Memo", true), msg);
    CHECK_EQ(msg, WriteFailure("Memo"));
    CHECK(!store.KeyExists(kTestKeyRaw));
}

CASE("each failure carries its cause: the store, the value and why") {
    TRegistry reg;
    // What follows the store's place: the key, the value and why.
    auto cause = [&](auto act) -> std::string {
        try {
            act();
        } catch (const ERegistryException& e) {
            const auto at = e.Cause.find(kTestKeyRaw);
            return at == std::string::npos ? "<no key in> " + e.Cause : e.Cause.substr(at);
        }
        return "<no failure>";
    };
    {
        RawStore store;
        store.Put(kTestKeyRaw, "Width", kSz, "abc\0"s);
        CHECK(reg.OpenKey(kTestKey, false));
        CHECK_EQ(cause([&] { reg.ReadInteger("Height"); }),
                 kTestKeyRaw + "\\Height: no such value"s);
        CHECK_EQ(cause([&] { reg.ReadInteger("Width"); }),
                 kTestKeyRaw + "\\Width: stored as type 1, 4 bytes"s);
        reg.CloseKey();
        CHECK(!reg.OpenKey("\\Software\\NoSuchKeyHere", false));
        CHECK(reg.OpenFailure().find(": Software\\NoSuchKeyHere: ") != std::string::npos);
    }
    // The first block's store was removed at its closing brace; this one is fresh, and the same
    // TRegistry, whose key is already closed, is reused.
    RawStore store;

    if (!store.BlockKeyCreation()) SKIP_CASE("no way to refuse a key on this system");
    CHECK(!reg.OpenKey(kTestKey, true));
    // The write fails for the reason the key could not be made, and says so.
    const std::string refused = cause([&] { reg.WriteInteger("Width", 365); });
    const std::string lead = kTestKeyRaw + "\\Width: "s;
    CHECK_EQ(refused.substr(0, lead.size()), lead);
    const std::string why = refused.substr(lead.size());
    // The reason must be a concrete one, neither empty nor the bare word "refused", and the same
    // text must end OpenFailure, which ties the write's failure to the failed open.
    CHECK(!why.empty() && why != "refused");
    CHECK(reg.OpenFailure().ends_with(": " + why));
}

namespace {

// The system's store, refusing what the case asks it to refuse.
class Refusing : public TRegistry::Backend {
public:
    // Set refuses only the value whose name equals refuseSet; every other call is forwarded to the
    // backend from MakeRegistryBackend.
    std::string refuseSet;
    bool refuseBegin = false, refuseCommit = false;

    bool Open(const AnsiString& path, bool create) override { return real_->Open(path, create); }
    void Close() override { real_->Close(); }
    Status Query(const AnsiString& name, std::uint32_t* type, unsigned char* data,
                 std::size_t* size) override {
        return real_->Query(name, type, data, size);
    }
    bool Set(const AnsiString& name, std::uint32_t type, const unsigned char* data,
             std::size_t size) override {
        // A refused name never reaches the real backend, so nothing of it is written.
        return name != refuseSet && real_->Set(name, type, data, size);
    }
    bool Remove(const AnsiString& name) override { return real_->Remove(name); }
    bool HasTransactions() const override { return real_->HasTransactions(); }
    // The flag is checked first, so a refused Begin or Commit never calls the real backend.
    bool Begin() override { return !refuseBegin && real_->Begin(); }
    bool Commit() override { return !refuseCommit && real_->Commit(); }
    void Rollback() override { real_->Rollback(); }

private:
    std::unique_ptr<TRegistry::Backend> real_ = MakeRegistryBackend();
};

// A record as an earlier save left it: Height of a wrong type, no Name.
void PutEarlier(RawStore& store) {
    store.Put(kTestKeyRaw, "Width", kDword, Le32(420));
    store.Put(kTestKeyRaw, "Height", kSz, "x\0"s);
    store.Put(kTestKeyRaw, "Memo", kDword, Le32(1));
}

void CheckEarlier(const RawStore& store, const char* label) {
    const auto width = store.Get(kTestKeyRaw, "Width");
    const auto height = store.Get(kTestKeyRaw, "Height");
    // The exact state PutEarlier leaves: Width 420 as an integer, Height "x\0" as a string, no
    // Name, Memo 1.
    const bool same = width.present && width.type == kDword && width.data == Le32(420) &&
                      height.present && height.type == kSz && height.data == "x\0"s &&
                      !store.Get(kTestKeyRaw, "Name").present &&
                      store.Get(kTestKeyRaw, "Memo").data == Le32(1);
    if (!same)
        check::Fail(__FILE__, __LINE__,
                    std::string(label) + ": Width " + check::Show(width.data) + ", Height " +
                        check::Show(height.data) + ", Name " +
                        (store.Get(kTestKeyRaw, "Name").present ? "present" : "absent"));
}

// Writes Width, Height and Name inside a transaction.
void WriteSome(TRegistry& reg) {
    reg.WriteInteger("Width", 365);
    reg.WriteInteger("Height", 132);
    reg.WriteString("Name", "new");
}

} // namespace

CASE("a transaction is stored as a whole") {
    RawStore store;
    PutEarlier(store);
    {
        TRegistry reg;
        CHECK(reg.OpenKey(kTestKey, true));
        reg.StartTransaction();
        WriteSome(reg);
        reg.WriteInteger("Width", 366); // written twice: the last one counts
        reg.Commit();
        reg.CloseKey();
    }
    // After the commit, Width holds the later 366, Height has become an integer in place of the
    // string, Name holds "new" with its NUL, and Memo, never written, keeps 1.
    CHECK_EQ(store.Get(kTestKeyRaw, "Width").data, Le32(366));
    CHECK_EQ(store.Get(kTestKeyRaw, "Height").type, kDword);
    CHECK_EQ(store.Get(kTestKeyRaw, "Name").data, "new\0"s);
    CHECK_EQ(store.Get(kTestKeyRaw, "Memo").data, Le32(1));
}

CASE("a transaction not committed leaves every value as it was") {
    struct Row {
        const char* label;
        void (*end)(TRegistry&);
    };
    // Three ways a transaction ends without Commit: an explicit Rollback, CloseKey, and doing
    // nothing, which leaves the end to the object's destruction at the block's close.
    const Row rows[] = {
        {"rolled back", [](TRegistry& r) { r.Rollback(); }},
        {"key closed", [](TRegistry& r) { r.CloseKey(); }},
        {"object released", [](TRegistry&) {}},
    };
    for (const auto& row : rows) {
        RawStore store;
        PutEarlier(store);
        {
            TRegistry reg;
            CHECK(reg.OpenKey(kTestKey, true));
            reg.StartTransaction();
            WriteSome(reg);
            reg.WriteInteger("Width", 366);
            row.end(reg);
        }
        CheckEarlier(store, row.label);
    }
}

CASE("a transaction the store refuses is undone and names the value") {
    struct Row {
        const char* label;
        void (*refuse)(Refusing&);
        std::string named;
    };
    const Row rows[] = {
        {"write of Name refused", [](Refusing& b) { b.refuseSet = "Name"; }, WriteFailure("Name")},
        {"write of Height refused", [](Refusing& b) { b.refuseSet = "Height"; },
         WriteFailure("Height")},
        // The record as a whole: named by its first value, as a key that cannot be made.
        {"commit refused", [](Refusing& b) { b.refuseCommit = true; }, WriteFailure("Width")},
        {"cannot begin", [](Refusing& b) { b.refuseBegin = true; }, WriteFailure("Width")},
    };
    for (const auto& row : rows) {
        RawStore store;
        PutEarlier(store);
        auto backend = std::make_unique<Refusing>();
        row.refuse(*backend);
        // TRegistry takes ownership of the backend, so the refusal flags are set before the move.
        TRegistry reg(std::move(backend));
        CHECK(reg.OpenKey(kTestKey, true));
        reg.StartTransaction();
        std::string msg;
        // Writes and Commit share one try, so the failure may come from either; if nothing throws,
        // msg stays empty and cannot match the expected message.
        try {
            WriteSome(reg);
            reg.Commit();
        } catch (const ERegistryException& e) {
            msg = e.Message;
        }
        if (msg != row.named)
            check::Fail(__FILE__, __LINE__,
                        std::string(row.label) + ": " + check::Show(msg) + ", expected " +
                            check::Show(row.named));
        // The record must match PutEarlier even when Width was written before Name was refused.
        CheckEarlier(store, row.label);
        // The same object writes again afterwards, outside a transaction.
        reg.CloseKey();
        CHECK(reg.OpenKey(kTestKey, true));
        // After the refused transaction the same object opens again and writes Memo, and the store
        // must show the new value.
        reg.WriteInteger("Memo", 0);
        CHECK_EQ(store.Get(kTestKeyRaw, "Memo").data, Le32(0));
    }
}

CASE("whether a value is there, whatever its type") {
    RawStore store;
    store.Put(kTestKeyRaw, "Width", kSz, "abc\0"s);
    store.Put(kTestKeyRaw, "Name", kBinary, "");
    TRegistry reg;
    CHECK(reg.OpenKey(kTestKey, false));
    // Presence ignores type and size: a string and an empty binary value both count, the lookup
    // ignores case, and with the key closed the answer is false.
    CHECK(reg.ValueExists("Width"));
    CHECK(reg.ValueExists("name"));
    CHECK(!reg.ValueExists("Height"));
    reg.CloseKey();
    CHECK(!reg.ValueExists("Width"));
}

CHECK_MAIN()
