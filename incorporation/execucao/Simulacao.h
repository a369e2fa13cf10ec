#pragma once
// A dry run: an incorporation or a disincorporation made whole, with every
// step and the closing check, inside one transaction that is rolled back at
// the end, so that the person sees what the run would do and nothing is kept.
//
// While a Simulacao lives, the run's units of work join its transaction
// (Incorporacao::simulacao), each under a savepoint of its own. What a
// rollback cannot take back is put back by hand when it ends:
// - generators (outside transactions: the numbering triggers and the steps
//   move them) go back to the values they had, or to the highest key then in
//   use when another station wrote keys meanwhile, so that no number is
//   handed out twice;
// - triggers the steps switch off (ALTER TRIGGER is committed alone) are put
//   back by their guards when each step ends, as in a real run;
// - the lock date is lifted and put back inside the transaction.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kimb::bd {
class Transacao;
}

namespace kimb::incorp {

class Incorporacao;

// The first line of everything a dry run shows or keeps.
inline constexpr const char* kLinhaSimulacao = "SIMULAÇÃO — nada foi gravado";

class Simulacao {
public:
    explicit Simulacao(Incorporacao& inc);
    // Rolls back and puts the generators back (encerra()).
    ~Simulacao();
    Simulacao(const Simulacao&) = delete;
    Simulacao& operator=(const Simulacao&) = delete;

    // Ends the dry run now: the transaction rolled back, the run back to
    // working in units of work of its own, the generators put back. Throws
    // kimb::Erro naming a generator that could not be put back.
    void encerra();

private:
    struct Gerador {
        std::string nome;
        int64_t valor;
    };
    Incorporacao& inc_;
    std::unique_ptr<bd::Transacao> t_;
    std::vector<Gerador> geradores_;
};

} // namespace kimb::incorp
