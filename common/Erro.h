#pragma once
// An operation that cannot go on ends with this exception; its text (UTF-8,
// Portuguese) is what the person reads.
#include <stdexcept>
#include <string>

namespace kimb {

class Erro : public std::runtime_error {
public:
    explicit Erro(const std::string& mensagem) : std::runtime_error(mensagem) {}
};

} // namespace kimb
