// Writes the exchange packet straight to the file, row by row, through a
// buffer; no document tree is built.
#include "Base64.h"
#include "Pacote.h"

#include "common/Erro.h"
#include "common/ErroSistema.h"
#include "common/Falhas.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <dirent.h>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kimb::troca {

namespace {

constexpr const char* kPrefixoTemporario = ".quorvel-";
constexpr const char* kSufixoTemporario = ".parcial";

// Folder part of a path: "a/b.xml" gives "a", "/b.xml" gives "/" and a bare "b.xml" gives ".".
// This way pasta_ + "/" + name is always a usable path.
std::string pastaDe(const std::string& caminho) {
    size_t b = caminho.rfind('/');
    return b == std::string::npos ? std::string(".") : b == 0 ? std::string("/") : caminho.substr(0, b);
}

// The name an earlier version gave its temporary files: target + ".tmp" +
// pid (+ "_" + n).
bool temporarioAntigo(std::string_view nome, std::string_view alvo, pid_t& pid) {
    // A name matches only with at least one character after ".tmp". For target "p.xml", the name
    // "p.xml.tmp1234_2" yields pid 1234, while "p.xml.tmp" and "p.xml.tmpx" are rejected.
    if (nome.size() <= alvo.size() + 4 || nome.substr(0, alvo.size()) != alvo || nome.substr(alvo.size(), 4) != ".tmp") return false;
    std::string_view r = nome.substr(alvo.size() + 4);
    long v = 0;
    size_t i = 0;
    for (; i < r.size() && r[i] >= '0' && r[i] <= '9'; ++i) v = v * 10 + (r[i] - '0');
    // Zero is refused, so kill below is never sent pid 0, which POSIX treats as the caller's whole
    // process group.
    if (i == 0 || v <= 0 || v > 1 << 30) return false;
    // After the pid digits, only "_" followed by one or more digits may remain. For "1234_2", i
    // stops at 4 on '_' and the tail "2" passes the digit check.
    if (i < r.size()) {
        if (r[i] != '_' || i + 1 == r.size()) return false;
        for (size_t k = i + 1; k < r.size(); ++k)
            if (r[k] < '0' || r[k] > '9') return false;
    }
    pid = static_cast<pid_t>(v);
    return true;
}

// Removes the temporary files that runs cut short left in `pasta`: ours are
// stale when no one holds their lock; an earlier version's when the process
// named in them is gone.
void removeTemporariosAbandonados(const std::string& pasta, const std::string& alvo) {
    // An unreadable folder just skips the cleanup; the save itself still goes on.
    DIR* d = ::opendir(pasta.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string nome = e->d_name;
        const std::string caminho = pasta + "/" + nome;
        pid_t pid;
        if (ehTemporarioDePacote(nome)) {
            // O_NOFOLLOW keeps a symbolic link carrying a matching name from being opened. A file
            // that cannot be opened is left in place.
            int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0) continue;
            // A live writer holds LOCK_EX on its file until it renames or removes it, so this
            // nonblocking lock succeeds only when no one owns the file. The unlink happens while
            // we hold the lock, and close releases it.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(caminho.c_str());
            ::close(fd);
        } else if (temporarioAntigo(nome, alvo, pid) && ::kill(pid, 0) != 0 && errno == ESRCH) {
            ::unlink(caminho.c_str());
        }
    }
    ::closedir(d);
}

// Output file written under a temporary name in the target's folder, held
// locked until it is renamed over the target or removed.
class Saida {
public:
    // Cleanup runs before our own file is created. It is given the target's bare file name so
    // temporarioAntigo can match names built from it.
    explicit Saida(const std::string& destino) : destino_(destino), pasta_(pastaDe(destino)) {
        size_t b = destino.rfind('/');
        removeTemporariosAbandonados(pasta_, b == std::string::npos ? destino : destino.substr(b + 1));
        // Tries counters 0 to 999 under this pid. EEXIST moves on to the next n; any other open
        // error stops the loop at once and reaches the failure below.
        for (int n = 0; n < 1000 && fd_ < 0; ++n) {
            temporario_ = pasta_ + "/" + kPrefixoTemporario + std::to_string(::getpid()) + "-" + std::to_string(n) + kSufixoTemporario;
            fd_ = ::open(temporario_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0) {
                if (errno == EEXIST) continue;
                break;
            }
            // Another save may have taken the file for abandoned between its
            // creation and the lock: the lock must be on the file the name holds.
            struct stat a {}, b2 {};
            // The lock blocks while a cleaner in another process holds it. Afterwards the inode is
            // compared with what the name now holds; if the file was unlinked meanwhile, fd_
            // returns to -1 and the loop tries the next n.
            if (::flock(fd_, LOCK_EX) != 0 || ::fstat(fd_, &a) != 0 || ::stat(temporario_.c_str(), &b2) != 0 ||
                a.st_ino != b2.st_ino || a.st_dev != b2.st_dev) {
                ::close(fd_);
                fd_ = -1;
            }
        }
        // falha reports errno, which still holds the error of the last failing call.
        if (fd_ < 0) falha("não foi possível criar o arquivo");
        // Keeps 4 KiB of room above the flush threshold, since flushing is only checked after a
        // whole row has been appended.
        buf_.reserve(kTamanhoBuffer + 4096);
    }
    // Until publica succeeds, destruction removes the temporary file, including during stack
    // unwinding after a throw. unlink comes before close, so the lock is still held while the name
    // disappears.
    ~Saida() {
        if (!publicado_) ::unlink(temporario_.c_str());
        if (fd_ >= 0) ::close(fd_);
    }
    Saida(const Saida&) = delete;
    Saida& operator=(const Saida&) = delete;

    // Callers append straight to this buffer and call talvezDescarrega only at row boundaries.
    std::string& buffer() { return buf_; }
    const std::string& temporario() const { return temporario_; }
    void talvezDescarrega() {
        if (buf_.size() >= kTamanhoBuffer) descarrega();
    }
    // Everything on disk (the file stays open and locked).
    void conclui() {
        // Everything buffered is written and forced to disk with fsync here, before publica
        // renames the file.
        descarrega();
        falhas::pontoDeMorte("pacote-escrito");
        if (::fsync(fd_) != 0) falha("não foi possível gravar o arquivo");
    }
    // Renamed over the target, and the folder's new entry on disk.
    void publica() {
        // publicado_ is set right after the rename, because the temporary name is now gone and the
        // destructor must not unlink it.
        if (::rename(temporario_.c_str(), destino_.c_str()) != 0) falha("não foi possível substituir o arquivo");
        publicado_ = true;
        // Syncing the folder makes the rename durable. EINVAL and ENOTSUP are tolerated for file
        // systems that cannot sync a directory.
        int d = ::open(pasta_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (d >= 0) {
            int r = ::fsync(d);
            // errno is saved around close so falha reports fsync's error, not close's.
            int e = errno;
            ::close(d);
            errno = e;
            if (r != 0 && errno != EINVAL && errno != ENOTSUP) falha("não foi possível gravar a pasta do arquivo");
        }
        // fd_ is cleared before close, so the destructor never closes the descriptor a second
        // time, even when close fails and falha throws.
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) falha("não foi possível gravar o arquivo");
    }

private:
    static constexpr size_t kTamanhoBuffer = 1 << 20;
    // Loops over short writes and retries on EINTR. Any other write error throws, leaving the
    // temporary file for the destructor to remove.
    void descarrega() {
        const char* p = buf_.data();
        size_t n = buf_.size();
        while (n > 0) {
            ssize_t k = ::write(fd_, p, n);
            if (k < 0) {
                if (errno == EINTR) continue;
                falha("não foi possível gravar o arquivo");
            }
            p += k;
            n -= static_cast<size_t>(k);
        }
        buf_.clear();
    }
    // The message reads errno at call time, so it must be called right after the failing system
    // call.
    [[noreturn]] void falha(const char* oque) {
        throw Erro(std::string("Erro ao salvar o pacote de dados: ") + oque + " \"" + destino_ + "\" (" + mensagemSistema(errno) + ").");
    }
    std::string destino_, pasta_, temporario_, buf_;
    int fd_ = -1;
    bool publicado_ = false;
};

// Characters written as references inside attribute values.
const char* escape(unsigned char c) {
    // Besides the markup characters, CR, LF, tab and backslash are written as numeric references.
    // A reader's attribute-value normalization would otherwise turn literal line breaks and tabs
    // into spaces.
    switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '"': return "&quot;";
    case '\r': return "&#013;";
    case '\n': return "&#010;";
    case '\t': return "&#009;";
    case '\\': return "&#092;";
    }
    return nullptr;
}

// Must flag exactly the characters escape() handles. A flagged byte that escape() does not know
// would make it return nullptr, which is then appended.
struct TabelaEscape {
    bool especial[256] = {};
    constexpr TabelaEscape() {
        for (unsigned char c : {'<', '>', '&', '\'', '"', '\r', '\n', '\t', '\\'}) especial[c] = true;
    }
};
constexpr TabelaEscape kEscape;

// Copies each run of plain bytes with one append and replaces every flagged byte with its
// reference. Bytes of 128 and above pass unchanged, so UTF-8 text is kept. For example, "a<b"
// becomes "a&lt;b".
void acrescentaEscapado(std::string& s, std::string_view t) {
    size_t inicio = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (!kEscape.especial[c]) continue;
        s.append(t.data() + inicio, i - inicio);
        s += escape(c);
        inicio = i + 1;
    }
    s.append(t.data() + inicio, t.size() - inicio);
}

// Appends v in decimal, zero-padded to at least largura digits: (7,2) gives "07", (2024,4) gives
// "2024" and (12345,2) gives "12345". Digits are collected backwards and emitted in reverse, and v
// must not be negative.
void digitos(std::string& s, long v, int largura) {
    char b[24];
    int n = 0;
    do {
        b[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 || n < largura);
    while (n > 0) s += b[--n];
}

void inteiro(std::string& s, int64_t v) {
    char b[24];
    auto r = std::to_chars(b, b + sizeof b, v);
    s.append(b, r.ptr);
}

class Escritor {
public:
    Escritor(const Pacote& p, const std::string& caminho) : pacote_(p), caminho_(caminho), saida_(caminho) {}
    Saida& saida() { return saida_; }

    void escreve() {
        std::string& s = saida_.buffer();
        // The header is followed by one nested FIELD per table in the metadata, then a single ROW
        // in ROWDATA whose children are the non-empty tables.
        s += "<?xml version=\"1.0\" standalone=\"yes\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
        for (size_t t = 0; t < pacote_.quantidadeTabelas(); ++t) metadados(pacote_.definicaoDe(t));
        s += "</FIELDS><PARAMS/></METADATA>\n<ROWDATA>";
        bool algum = false;
        for (size_t t = 0; t < pacote_.quantidadeTabelas(); ++t)
            if (!pacote_.tabela(t).vazio()) algum = true;
        // When every table is empty, the single row is written as the empty element "<ROW/>".
        if (!algum) {
            s += "<ROW/>";
        } else {
            s += "<ROW>\n";
            for (size_t t = 0; t < pacote_.quantidadeTabelas(); ++t)
                if (!pacote_.tabela(t).vazio()) linhas(pacote_.definicaoDe(t), pacote_.tabela(t));
            s += "</ROW>";
        }
        s += "</ROWDATA></DATAPACKET>\n";
        saida_.conclui();
    }

private:
    // Declares one nested field per table. WIDTH is written only for text and decimal columns, and
    // DECIMALS only for decimal ones.
    void metadados(const DefinicaoTabela& d) {
        std::string& s = saida_.buffer();
        s += "<FIELD attrname=\"";
        s += d.tabela;
        s += "\" fieldtype=\"nested\"><FIELDS>";
        for (const Campo& c : d.campos) {
            s += "<FIELD attrname=\"";
            s += c.nome;
            s += "\" fieldtype=\"";
            switch (c.tipo) {
            case TipoCampo::Texto:
            case TipoCampo::TextoFixo: s += "string"; break;
            case TipoCampo::SmallInt: s += "i2"; break;
            case TipoCampo::Inteiro: s += "i4"; break;
            case TipoCampo::BigInt: s += "i8"; break;
            case TipoCampo::Double: s += "r8"; break;
            case TipoCampo::Decimal: s += "fixedFMT"; break;
            case TipoCampo::Data: s += "date"; break;
            case TipoCampo::Hora: s += "time"; break;
            case TipoCampo::DataHora: s += "SQLdateTime"; break;
            case TipoCampo::Memo:
            case TipoCampo::Blob: s += "bin.hex"; break;
            }
            s += '"';
            if (c.requerido) s += " required=\"true\"";
            if (c.tipo == TipoCampo::TextoFixo) s += " SUBTYPE=\"FixedChar\"";
            if (c.tipo == TipoCampo::Memo) s += " SUBTYPE=\"Text\"";
            if (c.tipo == TipoCampo::Blob) s += " SUBTYPE=\"Binary\"";
            if (c.tipo == TipoCampo::Decimal) {
                s += " DECIMALS=\"";
                inteiro(s, c.decimais);
                s += '"';
            }
            if (c.tipo == TipoCampo::Texto || c.tipo == TipoCampo::TextoFixo || c.tipo == TipoCampo::Decimal) {
                s += " WIDTH=\"";
                inteiro(s, c.tamanho);
                s += '"';
            }
            s += "/>";
        }
        s += "</FIELDS><PARAMS/></FIELD>\n";
    }

    [[noreturn]] void erroValor(const DefinicaoTabela& d, size_t linha, const Campo& c, const std::string& oque) {
        throw Erro("Erro ao salvar o pacote de dados \"" + caminho_ + "\": tabela " + d.tabela + ", linha " +
                   std::to_string(linha) + ", campo " + c.nome + ": " + oque);
    }

    // Rows marked Excluida or Descartada are skipped. numero counts only the rows written, so
    // error messages give the 1-based position among exported rows. A null value leaves its
    // attribute out.
    void linhas(const DefinicaoTabela& d, const RecordSet& rs) {
        std::string& s = saida_.buffer();
        // Columns found by name, in case the record set was rebuilt with another layout.
        std::vector<int> posicao(d.campos.size());
        for (size_t c = 0; c < d.campos.size(); ++c) posicao[c] = rs.indiceCampo(d.campos[c].nome);
        // Each row becomes an element named "ROW" plus the table name, for example ROWTABEMPRESA
        // inside <TABEMPRESA>.
        const std::string elemento = "ROW" + d.tabela;
        s += '<';
        s += d.tabela;
        s += ">\n";
        size_t numero = 0;
        for (size_t i = 0; i < rs.linhasArmazenadas(); ++i) {
            if (rs.estado(i) == EstadoLinha::Excluida || rs.estado(i) == EstadoLinha::Descartada) continue;
            ++numero;
            s += '<';
            s += elemento;
            for (size_t c = 0; c < d.campos.size(); ++c) {
                const Campo& campo = d.campos[c];
                // A column the record set lacks is treated like a null value: it is skipped, or it
                // is an error when required.
                if (posicao[c] < 0) {
                    if (campo.requerido) erroValor(d, numero, campo, "o campo é obrigatório e não tem valor.");
                    continue;
                }
                const Valor& v = rs.valor(i, posicao[c]);
                if (v.nulo()) {
                    if (campo.requerido) erroValor(d, numero, campo, "o campo é obrigatório e não tem valor.");
                    continue;
                }
                s += ' ';
                s += campo.nome;
                s += "=\"";
                valor(d, numero, campo, v);
                s += '"';
            }
            s += "/>\n";
            // The flush check happens only between rows, so the buffer can exceed the threshold by
            // up to one row.
            saida_.talvezDescarrega();
        }
        s += "</";
        s += d.tabela;
        s += ">\n";
    }

    // Writes yyyymmdd with no separators, so 2024-03-05 becomes "20240305". Only years 1 to 9999
    // pass, which keeps the year at exactly four digits.
    void data(const DefinicaoTabela& d, size_t linha, const Campo& c, Data dt) {
        int a, m, di;
        dt.paraAMD(a, m, di);
        if (a < 1 || a > 9999) erroValor(d, linha, c, "data fora da faixa.");
        std::string& s = saida_.buffer();
        digitos(s, a, 4);
        digitos(s, m, 2);
        digitos(s, di, 2);
    }

    // Seconds and milliseconds are folded into five digits: 14:05:07.250 becomes "14:05:07250".
    void hora(Hora h) {
        int hh, mm, ss, ms;
        h.paraHMS(hh, mm, ss, ms);
        std::string& s = saida_.buffer();
        digitos(s, hh, 2);
        s += ':';
        digitos(s, mm, 2);
        s += ':';
        digitos(s, ss * 1000 + ms, 5);
    }

    void valor(const DefinicaoTabela& d, size_t linha, const Campo& c, const Valor& v) {
        std::string& s = saida_.buffer();
        switch (c.tipo) {
        case TipoCampo::Texto:
        case TipoCampo::TextoFixo: {
            std::string_view t;
            std::string convertido;
            if (v.ehTexto()) t = v.texto();
            else t = convertido = v.comoTexto();
            // Text longer than a positive tamanho is cut to that many bytes before escaping, so
            // the attribute in the file may be longer after escaping. A tamanho of zero keeps the
            // text whole.
            if (c.tamanho > 0 && t.size() > static_cast<size_t>(c.tamanho)) t = t.substr(0, static_cast<size_t>(c.tamanho));
            acrescentaEscapado(s, t);
            break;
        }
        case TipoCampo::SmallInt:
        case TipoCampo::Inteiro:
        case TipoCampo::BigInt: {
            if (!(v.ehInteiro() || v.ehDouble() || v.ehDecimal())) erroValor(d, linha, c, "o valor não é um número inteiro.");
            int64_t x = v.comoInteiro();
            // Limits follow i2, i4 and i8. A SmallInt of 40000 fails, while -32768 passes because
            // the lower bound is -lim - 1. For BigInt that bound is INT64_MIN, computed without
            // overflow.
            int64_t lim = c.tipo == TipoCampo::SmallInt ? 32767 : c.tipo == TipoCampo::Inteiro ? 2147483647 : INT64_MAX;
            if (x > lim || x < -lim - 1) erroValor(d, linha, c, "o valor " + std::to_string(x) + " está fora da faixa do campo.");
            inteiro(s, x);
            break;
        }
        case TipoCampo::Double: {
            if (!(v.ehInteiro() || v.ehDouble() || v.ehDecimal())) erroValor(d, linha, c, "o valor não é um número.");
            if (!std::isfinite(v.comoDouble())) erroValor(d, linha, c, "o valor não é um número finito.");
            char b[40];
            auto r = std::to_chars(b, b + sizeof b, v.comoDouble()); // shortest form that reads back exactly
            s.append(b, r.ptr);
            break;
        }
        case TipoCampo::Decimal: {
            // A decimal already at the column's scale is used as is. A decimal at another scale is
            // reparsed from its text at c.decimais and fails when out of range. Integers and
            // doubles are converted through comoDouble.
            Decimal x;
            if (v.ehDecimal() && std::get<Decimal>(v.variante()).escala == c.decimais) x = std::get<Decimal>(v.variante());
            else if (v.ehDecimal()) {
                auto r = Decimal::deTexto(std::get<Decimal>(v.variante()).texto(), c.decimais);
                if (!r) erroValor(d, linha, c, "valor fora da faixa do campo.");
                x = *r;
            } else if (v.ehInteiro() || v.ehDouble()) x = Decimal::deDouble(v.comoDouble(), c.decimais);
            else erroValor(d, linha, c, "o valor não é um número.");
            s += x.texto();
            break;
        }
        case TipoCampo::Data:
            if (!(v.ehData() || v.ehDataHora())) erroValor(d, linha, c, "o valor não é uma data.");
            data(d, linha, c, v.comoData());
            break;
        case TipoCampo::Hora:
            // A time value is written directly; a date-time contributes only its time part.
            if (v.ehHora()) hora(std::get<Hora>(v.variante()));
            else if (v.ehDataHora()) hora(v.comoDataHora().hora);
            else erroValor(d, linha, c, "o valor não é uma hora.");
            break;
        // Writes date, 'T', then time, giving for example "20240305T14:05:07250". Plain dates are
        // also accepted and go through comoDataHora.
        case TipoCampo::DataHora: {
            if (!(v.ehData() || v.ehDataHora())) erroValor(d, linha, c, "o valor não é uma data.");
            DataHora dh = v.comoDataHora();
            data(d, linha, c, dh.data);
            s += 'T';
            hora(dh.hora);
            break;
        }
        case TipoCampo::Memo:
        case TipoCampo::Blob:
            // Text values are encoded from their bytes directly; any other value is converted with
            // comoTexto first.
            if (v.ehTexto()) codificaBase64(v.texto(), s);
            else codificaBase64(v.comoTexto(), s);
            break;
        }
    }

    const Pacote& pacote_;
    std::string caminho_;
    Saida saida_;
};

} // namespace

// Requires at least one character between prefix and suffix. Any pid and counter in that gap
// therefore match, not only this process's.
bool ehTemporarioDePacote(std::string_view nome) {
    const size_t p = std::strlen(kPrefixoTemporario), f = std::strlen(kSufixoTemporario);
    return nome.size() > p + f && nome.substr(0, p) == kPrefixoTemporario && nome.substr(nome.size() - f) == kSufixoTemporario;
}

// Keeps Escritor, and with it Saida, behind the unique_ptr in GravacaoPacote.
struct GravacaoPacote::Arquivo {
    Escritor escritor;
    Arquivo(const Pacote& p, const std::string& caminho) : escritor(p, caminho) {}
};

// The constructor writes and fsyncs the whole temporary file, leaving the target untouched until
// publica. If anything throws, the already-built Arquivo is destroyed and Saida removes the
// temporary file.
GravacaoPacote::GravacaoPacote(const Pacote& pacote, const std::string& caminho)
    : arquivo_(std::make_unique<Arquivo>(pacote, caminho)) {
    arquivo_->escritor.escreve();
}

GravacaoPacote::~GravacaoPacote() = default;

void GravacaoPacote::publica() { arquivo_->escritor.saida().publica(); }

// Gives the temporary path between writing and publishing, while the file is still held locked.
const std::string& GravacaoPacote::temporario() const { return arquivo_->escritor.saida().temporario(); }

void salvaPacote(const Pacote& pacote, const std::string& caminho) {
    // The temporary GravacaoPacote lives to the end of the full expression, so publica runs before
    // its destructor.
    GravacaoPacote(pacote, caminho).publica();
}

} // namespace kimb::troca
