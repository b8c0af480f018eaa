#pragma once

#include <QValidator>

// Refuses typed text that code page 932 cannot hold, instead of letting it turn into "?".
class Cp932Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
