#pragma once
// The row copy of a step that writes many rows of one table, a block of rows
// per statement when the database is reached through a server.
//
// Through a server every statement is a round trip, and a step writing a
// quarter of a million rows spends most of its time waiting for them. Here
// the rows are queued as the step decides them (the copy rule applied with
// the context as it stands at that moment) and written `kLinhasPorBloco` at a
// time by one EXECUTE BLOCK of as many INSERTs, prepared once. When the
// database refuses the block, the block is undone whole (statement savepoint)
// and its rows are written again one by one, so that only the row refused is
// left out, reported and counted, as when every row goes alone. On a local
// database (embedded engine) one prepared INSERT per row is faster than a
// block, and each row is written at once, as Etapa::copia does.
//
// The step learns each row's fate in queue order through the function given
// with the row; a row written joins `alvo` (as with Etapa::copia). A step
// that looks up rows it queued itself (a key repeated in the file) writes the
// queue first (`grava()`), so that it decides as if each row had gone alone.
#include "data/RecordSet.h"
#include "data/Valor.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kimb::bd {
class Comando;
}

namespace kimb::incorp {

class Etapa;
class Correspondencia;
class InsercaoTabela;

class CopiaEmBloco {
public:
    static constexpr size_t kLinhasPorBloco = 32;

    CopiaEmBloco(Etapa& e, const RecordSet& origem, std::string_view nomeOrigem, std::string tabela, RecordSet* alvo);
    ~CopiaEmBloco();
    CopiaEmBloco(const CopiaEmBloco&) = delete;
    CopiaEmBloco& operator=(const CopiaEmBloco&) = delete;

    // Row `linha` of the source, built with the context as it is now; `fim`
    // receives true when it was written, false when the database refused it
    // (already reported to the person and counted by the step).
    void copia(size_t linha, std::function<void(bool)> fim);
    // Writes every row queued.
    void grava();
    // Rows queued and not yet written.
    size_t naFila() const { return fila_.size(); }

private:
    struct Pendente {
        std::vector<Valor> valores;
        std::vector<char> atribuido;
        std::function<void(bool)> fim;
    };
    bd::Comando& bloco(const std::vector<char>& atribuido);
    void gravada(Pendente& p);
    void sozinha(Pendente& p);

    Etapa& e_;
    const RecordSet& origem_;
    std::string tabela_;
    RecordSet* alvo_;
    std::unique_ptr<Correspondencia> corr_;
    std::unique_ptr<InsercaoTabela> ins_;
    std::vector<int> camposAlvo_;
    bool emBlocos_ = false;
    std::string pontoLinha_;
    std::vector<Pendente> fila_;
    std::string mascaraBloco_;               // assigned columns of the prepared block
    std::unique_ptr<bd::Comando> comandoBloco_;
    std::vector<Valor> params_;
    std::vector<Valor> valores_;
    std::vector<char> atribuido_;
};

// Whether the connection's database is reached through a server ("host:path"
// or "host/port:path").
bool bancoPorServidor(const std::string& banco);

} // namespace kimb::incorp
