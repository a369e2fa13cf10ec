// quorvel-criabase CAMINHO [--tipo 1|2] [--ano AAAA] [--script N] [--esquema ARQUIVO] [--nome TEXTO]
// Creates an accounting database from schema/kimb.sql with the rows the
// program needs to open it.
#include "data/CriaBase.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

namespace {

int uso() {
    std::cerr << "uso: quorvel-criabase CAMINHO [--tipo 1|2] [--ano AAAA] [--script N] [--esquema ARQUIVO] [--nome TEXTO]\n";
    return 2;
}

// Succeeds only if std::stoi consumed the whole string: for "12x" it stops at n = 2 while the size
// is 3, so it returns false. Non-numeric or out-of-range text makes stoi throw, which is caught
// and also gives false.
bool inteiro(const std::string& s, int& out) {
    try {
        size_t n = 0;
        out = std::stoi(s, &n);
        return n == s.size();
    } catch (...) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string caminho;
    kimb::bd::OpcoesCriaBase o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the flag's value and advances i, so that value is not parsed
        // again as an option. Returns false when the flag is the last argument.
        auto valor = [&](std::string& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--tipo") {
            if (!valor(v) || !inteiro(v, o.tipo) || (o.tipo != 1 && o.tipo != 2)) return uso();
        } else if (a == "--ano") {
            if (!valor(v) || !inteiro(v, o.ano) || o.ano < 1900 || o.ano > 9999) return uso();
        } else if (a == "--script") {
            if (!valor(v) || !inteiro(v, o.nroScript)) return uso();
        } else if (a == "--esquema") {
            if (!valor(o.script)) return uso();
        } else if (a == "--nome") {
            if (!valor(o.nome)) return uso();
        } else if (!a.empty() && a[0] != '-' && caminho.empty()) {
            caminho = a;
        } else {
            return uso();
        }
    }
    if (caminho.empty()) return uso();
    // A failure inside criaBase is reported as its message with exit status 1, kept apart from
    // status 2 for bad arguments.
    try {
        kimb::bd::criaBase(caminho, o);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cout << "Base de dados criada: " << caminho << "\n";
    return 0;
}
