#pragma once

#include "AnsiString.h"

#include <QString>

#include <vector>

// An owner list written with an ordinary Linux editor is UTF-8 with LF line ends; read as
// code page 932 it shows garbled, and the plate takes it as one name. These find such a
// list and what of it code page 932 cannot hold.

// True when data is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF) holding at least one character beyond ASCII. Text in code page 932 with any
// kana or kanji practically never is: its lead bytes 81-9F are UTF-8 continuation bytes.
// The reverse does not hold (山田 in UTF-8 is also a valid code page 932 byte sequence),
// so validity as code page 932 is not asked.
bool LooksLikeUtf8(const AnsiString& data);

struct MissingCharacter {
    QString character;
    int line = 0; // from 1, where it first appears
};

// The distinct characters of text that code page 932 cannot hold, in order of first
// appearance; lines are separated by '\n'.
std::vector<MissingCharacter> CharactersCp932Lacks(const QString& text);
