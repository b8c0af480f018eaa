#pragma once

// Linux-only helpers for the cases that look into the SQLite store itself.

#include <sqlite3.h>
#include <string>
#include <vector>

std::string ConfigRoot();    // the case's XDG_CONFIG_HOME
std::string StoreDirPath();  // $XDG_CONFIG_HOME/plaqo
std::string StoreFilePath(); // $XDG_CONFIG_HOME/plaqo/registry.db

// A connection of its own, as another SQLite client would hold it.
class Db {
public:
    Db(const std::string& file, int flags);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3* get() const { return db_; }
    int Exec(const std::string& sql);
    // The first column of every row, as bytes.
    std::vector<std::string> Column(const std::string& sql);

private:
    sqlite3* db_ = nullptr;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);
