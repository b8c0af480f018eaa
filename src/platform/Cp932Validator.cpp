/*
 * Accepts text only when FromQString can convert it to bytes; otherwise it is Invalid, and the
 * cursor position is ignored.
 */
#include "Cp932Validator.h"

#include "QtEdge.h"

QValidator::State Cp932Validator::validate(QString& input, int&) const {
    AnsiString bytes;
    return FromQString(input, bytes) ? Acceptable : Invalid;
}
