#include "Bloqueios.h"

#include "Comando.h"
#include "Conexao.h"
#include "Transacao.h"
#include "common/Erro.h"
#include "common/Falhas.h"
#include "common/Texto.h"

#include <algorithm>

namespace kimb::bd {

InfoBloqueio consultaBloqueio(Conexao& c) {
    InfoBloqueio info;
    Transacao t(c);
    {
        Comando q(t, "SELECT BLOQBANCO, BLOQNOME, BLOQMSG FROM CADCLI");
        q.abre();
        if (q.proxima()) {
            info.bloqbanco = win1252ParaUtf8(q.texto(0));
            info.bloqnome = win1252ParaUtf8(q.texto(1));
            info.bloqmsg = win1252ParaUtf8(q.texto(2));
            q.fechaCursor();
        }
    }
    t.commit();
    return info;
}

TravaLevantada::TravaLevantada(Transacao& t) : t_(t) {
    {
        Comando q(t_, "SELECT RDB$DB_KEY, TRAVA FROM CADCLI");
        q.abre();
        while (q.proxima()) linhas_.push_back({q.texto(0), q.valor(1)});
    }
    // A date that is not set needs no lift: the client record is then not
    // written, and other sessions may change it while the unit of work runs.
    linhas_.erase(std::remove_if(linhas_.begin(), linhas_.end(), [](const Linha& l) { return l.trava.nulo(); }),
                  linhas_.end());
    if (linhas_.empty()) {
        falhas::pontoDeMorte("trava-levantada");
        return;
    }
    t_.executa("UPDATE CADCLI SET TRAVA = NULL WHERE TRAVA IS NOT NULL");
    levantada_ = true;
    aoConfirmar_ = t_.aoConfirmar([this] { restaura(); });
    falhas::pontoDeMorte("trava-levantada");
}

void TravaLevantada::restaura() {
    if (!levantada_) return;
    Comando u(t_, "UPDATE CADCLI SET TRAVA = ? WHERE RDB$DB_KEY = ?");
    for (const Linha& l : linhas_) u.executa({l.trava, Valor(l.chave)});
    levantada_ = false;
    t_.retiraAoConfirmar(aoConfirmar_);
}

TravaLevantada::~TravaLevantada() {
    if (!levantada_ || !t_.ativa()) return;
    t_.retiraAoConfirmar(aoConfirmar_);
    try {
        restaura();
    } catch (const std::exception& e) {
        // The date is still lifted inside the unit of work: it must not be
        // committed.
        std::string motivo = e.what();
        t_.aoConfirmar([motivo] {
            throw Erro("A data de trava (CADCLI.TRAVA) não pôde ser recolocada; nada foi gravado.\n" + motivo);
        });
    }
}

} // namespace kimb::bd
