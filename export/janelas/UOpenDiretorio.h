#pragma once
// Folder chooser of the export window: the machine's folders as a tree, the
// current choice in a status line, creation and deletion of folders.
#include <QDialog>
#include <QString>

#include <functional>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QStatusBar;
class QTreeView;

namespace kimb {

class TFrmOpenDiretorio : public QDialog {
    Q_OBJECT
public:
    explicit TFrmOpenDiretorio(QWidget* parent = nullptr);

    // The folder chosen; empty when the person left without choosing.
    QString DiretorioSelecionado;

    QTreeView* RzShellTree1;
    QStatusBar* RzStatusBar1;
    QPushButton* BitNovaPasta;
    QPushButton* BitDeletePasta;
    QPushButton* BitOk;
    QPushButton* BitCancelar;

    // Asks for the name of a new folder (title, prompt, proposed name); the
    // default is an input box where dismissing it keeps the proposed name.
    // Replaceable, so that tests can answer it.
    std::function<QString(QWidget*, const QString&, const QString&, const QString&)> pedeNome;

    // Opens the tree at `pasta` (the folder box's text) when it exists.
    void iniciaEm(const QString& pasta);
    // The status line: the folder selected, ending with a separator.
    QString caminhoStatus() const;

    void RzShellTree1Change();
    void BitOkClick();
    void BitCancelarClick();
    void BitNovaPastaClick();
    void BitDeletePastaClick();

private:
    void defineStatus(const QString& s);
    QString pastaSelecionada() const;
    QFileSystemModel* modelo_;
    QLabel* lblCaminho_;
    QString alvo_; // folder given to iniciaEm, kept in view while the tree loads
};

} // namespace kimb
