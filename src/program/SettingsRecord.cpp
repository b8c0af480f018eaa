/*
 * Holds the settings table that ties each stored name and type to a getter that reads the plate
 * and a setter that applies a restored value. Getters wrap the plate's current value in a ledger
 * Value. Setters unpack it with Int or Str, so a Value holding the other alternative makes
 * std::get throw std::bad_variant_access. Boolean rows travel as 32-bit integers: true is stored
 * as 1, and any nonzero value read back counts as true.
 */
#include "SettingsRecord.h"

#include "Unit1.h"

#include <iterator>

namespace {

using Value = RecordLedger::Value;

std::int32_t Int(const Value& v) { return std::get<std::int32_t>(v); }
const AnsiString& Str(const Value& v) { return std::get<AnsiString>(v); }

// Row order is the restore and save order: size and position first, then the label's text, font
// and colours, then the two flags.
const Setting kRecord[] = {
    {"Width", RecordType::Integer, [] { return Value(Form1->Width()); },
     [](const Value& v) { Form1->SetWidth(Int(v)); }},
    {"Height", RecordType::Integer, [] { return Value(Form1->Height()); },
     [](const Value& v) { Form1->SetHeight(Int(v)); }},
    {"Top", RecordType::Integer, [] { return Value(Form1->Top()); },
     [](const Value& v) { Form1->SetTop(Int(v)); }},
    {"Left", RecordType::Integer, [] { return Value(Form1->Left()); },
     [](const Value& v) { Form1->SetLeft(Int(v)); }},
    {"Name", RecordType::String, [] { return Value(Form1->Label1->Caption()); },
     [](const Value& v) { Form1->Label1->SetCaption(Str(v)); }},
    {"Font", RecordType::String, [] { return Value(Form1->Label1->Font.Name()); },
     [](const Value& v) { Form1->Label1->Font.SetName(Str(v)); }},
    // The name label's own fill colour (or the panel's, which it follows).
    {"FColor", RecordType::Integer, [] { return Value(std::int32_t(Form1->Label1->Color())); },
     [](const Value& v) { Form1->Label1->SetColor(Int(v)); }},
    {"FSize", RecordType::Integer, [] { return Value(Form1->Label1->Font.Size()); },
     [](const Value& v) { Form1->Label1->Font.SetSize(Int(v)); }},
    {"BColor", RecordType::Integer, [] { return Value(std::int32_t(Form1->Panel1->Color())); },
     [](const Value& v) { Form1->Panel1->SetColor(Int(v)); }},
    {"Tenmetu", RecordType::Boolean, [] { return Value(std::int32_t(TenmetuOn)); },
     [](const Value& v) { TenmetuOn = Int(v) != 0; }},
    {"Memo", RecordType::Boolean, [] { return Value(std::int32_t(MemoOn)); },
     [](const Value& v) { MemoOn = Int(v) != 0; }},
};

} // namespace

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const Setting> SettingsRecord() { return kRecord; }
