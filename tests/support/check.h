#pragma once

// A small test harness for the Qt-free core, so that the same tests run on Linux and,
// cross-built, under Wine. Each CASE registers itself; CHECK records a failure with its
// place and goes on; SKIP_CASE ends a case that this system cannot run, which then counts
// as skipped, never as passed. The run ends with "N passed, N failed, N skipped" and exits
// with 1 on a failure, else kSkipStatus if a case was skipped, else 0.

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace check {

struct Case {
    const char* name;
    std::function<void()> body;
};

inline std::vector<Case>& Cases() {
    static std::vector<Case> cases;
    return cases;
}
inline int& Failures() {
    static int n = 0;
    return n;
}
inline std::string& Current() {
    static std::string s;
    return s;
}
inline int& Skips() {
    static int n = 0;
    return n;
}

// The exit status of a run with skipped cases (CTest's SKIP_RETURN_CODE).
constexpr int kSkipStatus = 77;

struct Register {
    Register(const char* name, std::function<void()> body) {
        Cases().push_back({name, std::move(body)});
    }
};

// Bytes shown as hex, so that a failure on code page 932 text is readable.
inline std::string Show(const std::string& s) {
    std::ostringstream o;
    o << '"';
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '\\')
            o << c;
        else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            o << b;
        }
    }
    o << '"';
    return o.str();
}
template <class T> std::string Show(const T& v) {
    std::ostringstream o;
    o << v;
    return o.str();
}
inline std::string Show(const char* s) { return Show(std::string(s)); }

inline void Fail(const char* file, int line, const std::string& what) {
    ++Failures();
    std::printf("FAIL %s: %s:%d: %s\n", Current().c_str(), file, line, what.c_str());
}

inline void Skip(const std::string& reason) {
    ++Skips();
    std::printf("SKIP %s: %s\n", Current().c_str(), reason.c_str());
}

inline int RunAll() {
    int passed = 0, failed = 0, skipped = 0;
    for (auto& c : Cases()) {
        Current() = c.name;
        int before = Failures();
        int skipsBefore = Skips();
        try {
            c.body();
        } catch (const std::exception& e) {
            Fail(__FILE__, __LINE__, std::string("unexpected exception: ") + Show(e.what()));
        } catch (...) {
            Fail(__FILE__, __LINE__, "unexpected exception");
        }
        if (Failures() != before) {
            ++failed;
        } else if (Skips() != skipsBefore) {
            ++skipped;
        } else {
            ++passed;
            std::printf("PASS %s\n", c.name);
        }
    }
    std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
    return failed != 0 ? 1 : skipped != 0 ? kSkipStatus : 0;
}

} // namespace check

#define CHECK_CAT2(a, b) a##b
#define CHECK_CAT(a, b) CHECK_CAT2(a, b)
#define CASE(name)                                                                                 \
    static void CHECK_CAT(case_, __LINE__)();                                                      \
    static check::Register CHECK_CAT(reg_, __LINE__)(name, CHECK_CAT(case_, __LINE__));            \
    static void CHECK_CAT(case_, __LINE__)()

// Ends the case: this system cannot run it.
#define SKIP_CASE(reason)                                                                          \
    do {                                                                                           \
        check::Skip(reason);                                                                       \
        return;                                                                                    \
    } while (0)

#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond)) check::Fail(__FILE__, __LINE__, #cond);                                       \
    } while (0)

#define CHECK_EQ(actual, expected)                                                                 \
    do {                                                                                           \
        const auto& a_ = (actual);                                                                 \
        const auto& e_ = (expected);                                                               \
        if (!(a_ == e_))                                                                           \
            check::Fail(__FILE__, __LINE__,                                                        \
                        std::string(#actual " == " #expected ": got ") + check::Show(a_) +         \
                            ", expected " + check::Show(e_));                                      \
    } while (0)

// Expects statement to throw E; gives the exception's message through msgOut.
#define CHECK_THROWS(E, statement, msgOut)                                                         \
    do {                                                                                           \
        bool thrown_ = false;                                                                      \
        try {                                                                                      \
            statement;                                                                             \
        } catch (const E& ex_) {                                                                   \
            thrown_ = true;                                                                        \
            msgOut = ex_.what();                                                                   \
        }                                                                                          \
        if (!thrown_) check::Fail(__FILE__, __LINE__, "expected " #E " from " #statement);         \
    } while (0)

#define CHECK_MAIN()                                                                               \
    int main() { return check::RunAll(); }
