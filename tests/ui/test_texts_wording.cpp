// The wording of the generated master text tables: rows a language review mended, the length
// limits of labels the screen gives a fixed room, and words that must not be confused on a key
// (ON/OFF against the YES and NO buttons, Spain's words in the Latin-American columns).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ui/prompts.h"
#include "ui/texts.h"

namespace {

using ui::LA_ENGLISH;
using ui::LA_FRENCH;
using ui::LA_GERMAN;
using ui::LA_SPANISH;
using ui::LA_SPANISH_2;
using ui::MasterFunctionNames;
using ui::MasterPrompts;

constexpr int kWordingLanguages = 5;
const char* const kColumnNames[kWordingLanguages] = {"en", "de", "fr", "es", "es2"};

// The expected texts are written in UTF-8 here; the tables hold Latin-1.
std::string Latin1(const char* utf8) {
    std::string out;
    for (const char* p = utf8; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0xC2 && c <= 0xC3 && p[1] != '\0') {
            out.push_back(static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(*++p) & 0x3F)));
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

bool IsLatin1Letter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) ch = static_cast<char>(c + 0x20);
    }
    return out;
}

// Whether the text holds the phrase as whole words, without regard to case unless asked.
bool HasWords(const std::string& text, const std::string& phrase, bool same_case = false) {
    const std::string t = same_case ? text : Lower(text), p = same_case ? phrase : Lower(phrase);
    for (size_t at = t.find(p); at != std::string::npos; at = t.find(p, at + 1)) {
        const bool starts = at == 0 || !IsLatin1Letter(static_cast<unsigned char>(t[at - 1]));
        const bool ends = at + p.size() == t.size() || !IsLatin1Letter(static_cast<unsigned char>(t[at + p.size()]));
        if (starts && ends) return true;
    }
    return false;
}

// The lines a function name shows on a key: it breaks at each "-".
std::vector<std::string> KeyLines(const char* name) {
    std::vector<std::string> lines(1);
    for (const char* p = name; *p; ++p) {
        if (*p == '-') lines.emplace_back();
        else lines.back().push_back(*p);
    }
    return lines;
}

// ---------------------------------------------------------------- the reviewed rows

enum class Table { Prompt, Function };

struct Reviewed {
    Table table;
    int id;
    const char* columns;  // tags separated by blanks
    const char* text;     // UTF-8
};

// One row per mended text; a row that reads the same in both Spanish columns lists both.
const Reviewed kReviewed[] = {
    // Auditory prompts are "akustische Ansagen", not hearing aids.
    {Table::Prompt, 11, "de", "MENÜ AKUSTISCHE ANSAGEN"},
    {Table::Function, 24, "de", "MENÜ-AKUSTISCHE-ANSAGEN"},
    {Table::Function, 37, "de", "ANSAGEN-EIN"},
    {Table::Function, 38, "de", "ANSAGEN-AUS"},
    {Table::Function, 39, "de", "ANSAGEN-EIN/AUS"},
    // The space key's label, at most seven characters.
    {Table::Prompt, 424, "fr", "ESPACE"},
    {Table::Prompt, 424, "es es2", "ESPACIO"},
    {Table::Prompt, 464, "de", "Benutzerbereich %d"},
    {Table::Prompt, 1181, "fr", "Choisissez la page dont le balayage sera copié."},
    {Table::Prompt, 12, "de", "Programm beenden "},
    {Table::Prompt, 12, "fr", "quitter le programme "},
    {Table::Prompt, 12, "es es2", "salir del programa "},
    {Table::Function, 189, "fr", "SOURIS-MARCHE"},
    {Table::Prompt, 145, "es es2", "Escriba el nombre de la nueva actividad y seleccione OK"},
    {Table::Prompt, 867, "es es2", "Escriba el nombre del conjunto de secuencias y seleccione OK"},
    {Table::Prompt, 869, "es es2", "Escriba el nombre de la lista de palabras y seleccione OK"},
    {Table::Prompt, 1367, "es es2", "Escriba el nombre de la nueva función de %s y seleccione OK"},
    {Table::Prompt, 1854, "es es2", "Elija las opciones de escena y seleccione OK."},
    {Table::Prompt, 1006, "de", "Dynamische Aktivität %s wirklich löschen?"},
    {Table::Prompt, 1006, "fr", "Voulez-vous vraiment supprimer l'activité dynamique %s ?"},
    {Table::Prompt, 1006, "es es2", "¿Seguro que desea borrar la actividad dinámica %s?"},
    {Table::Prompt, 884, "es es2", "Táctil"},
    {Table::Function, 132, "fr", "ALLER-ÉPELER"},
    {Table::Function, 149, "fr", "ALLER À LA-BOÎTE À-OUTILS"},
    {Table::Prompt, 1742, "de", "Nachricht in die Zwischenablage kopieren"},
    {Table::Prompt, 1342, "de", "IMPULS"},
    {Table::Prompt, 1787, "fr", "Sonnerie\nstandard"},
    {Table::Prompt, 1788, "fr", "Sonnerie\nimportée"},
    {Table::Prompt, 157, "es es2", "Elegir siguiente\ntecla a definir"},
    // The reminder sound "Backup" is reinforcement in every language.
    {Table::Prompt, 2154, "de", "Verstärkung"},
    {Table::Prompt, 2154, "fr", "Renfort"},
    {Table::Prompt, 2154, "es es2", "Refuerzo"},
    {Table::Prompt, 712, "de", "Einzublendende Wörter eingeben"},
    {Table::Prompt, 1073, "de", "QUADRATWURZEL"},
    {Table::Function, 205, "de", "AUF-ENGLISCH"},
    {Table::Function, 206, "de", "AUF-SPANISCH"},
    {Table::Prompt, 2151, "fr", "Suppr"},
    {Table::Prompt, 2151, "es es2", "Supr"},
    {Table::Prompt, 745, "fr", "Masquer les\ntouches de\ncette activité"},
    {Table::Prompt, 746, "fr", "Démasquer les\ntouches de\ncette activité"},
    {Table::Prompt, 751, "fr", "Masquer les\ntouches de\ncette page"},
    {Table::Prompt, 752, "fr", "Démasquer les\ntouches de\ncette page"},
    {Table::Prompt, 32, "fr", "Enregistrer\nl'annonce de\ncatégorie"},
    {Table::Prompt, 162, "fr", "Pas plus de 4000 activités !"},
    {Table::Prompt, 1262, "fr", "Créer une clé de déverrouillage"},
    {Table::Prompt, 1263, "fr", "Clé de déverrouillage créée sur la clé USB."},
    {Table::Prompt, 1264, "fr", "Insérez la clé USB qui recevra la clé de déverrouillage"},
    {Table::Function, 15, "es es2", "INTERCAMBIAR-TECLAS-BASE"},
    {Table::Function, 18, "es es2", "ASIGNAR-TECLAS-BASE"},
    {Table::Prompt, 1474, "de", "Großschrift"},
    {Table::Prompt, 1121, "fr", "Souris/trackball/manette USB"},
    {Table::Prompt, 843, "fr", "Mots / phrases non masqués (tri par mot)"},
    {Table::Prompt, 845, "fr", "Mots / phrases masqués (tri par mot)"},
    {Table::Prompt, 847, "fr", "Mots / phrases non masqués (tri par dernière icône)"},
    {Table::Prompt, 849, "fr", "Mots / phrases masqués (tri par dernière icône)"},
    {Table::Prompt, 851, "fr", "Mots / phrases non masqués (tri par première icône)"},
    {Table::Prompt, 853, "fr", "Mots / phrases masqués (tri par première icône)"},
    {Table::Prompt, 632, "es es2", "MENÚ BUSCAR Y REEMPLAZAR"},
    {Table::Prompt, 1628, "es es2", "MENÚ IMPORTAR ICONO"},
    {Table::Prompt, 2105, "es es2", "MENÚ IMPORTAR IMAGEN"},
    {Table::Prompt, 145, "fr", "Tapez le nom de la nouvelle activité, puis choisissez OK"},
    {Table::Prompt, 1854, "fr", "Choisissez les options de la scène, puis choisissez OK."},
    // German speech is "Sprachausgabe"; "Sprache" is the language.
    {Table::Function, 10, "de", "MENÜ-SPRACH-AUSGABE"},
    {Table::Function, 40, "de", "SPRACH-AUSGABE-EIN"},
    {Table::Function, 41, "de", "SPRACH-AUSGABE-AUS"},
    {Table::Function, 80, "de", "SPRACH-AUSGABE-EIN-AUS"},
    {Table::Prompt, 610, "de", "MENÜ SPRACHAUSGABE"},
    {Table::Prompt, 1305, "de", "Test Sprachausgabe/Verstärker"},
    {Table::Prompt, 1477, "de", "Stimme"},
    {Table::Prompt, 2848, "de", "Sprachausgabe testen"},
    {Table::Function, 195, "de", "SPRACHE-WECHSELN"},
    // French feedback is "rétroaction" and the Enter key "Entrée"; "Retour" is Back.
    {Table::Prompt, 89, "fr", "MENU RÉTROACTION"},
    {Table::Function, 11, "fr", "MENU-RÉTROACTION"},
    {Table::Prompt, 425, "fr", "<ENTRÉE>"},
    {Table::Prompt, 428, "fr", "ENTRÉE"},
    {Table::Prompt, 2720, "fr", "ENTRÉE"},
    {Table::Prompt, 722, "fr", "Choisissez une touche avec lien page/activité, Plus, Accueil, Choisir activité, Retour"},
    {Table::Prompt, 89, "es es2", "MENÚ DE RETROALIMENTACIÓN"},
    {Table::Function, 11, "es es2", "MENÚ-RETRO-ALIMENTACIÓN"},
    // The Spanish message display is the message, not the screen.
    {Table::Prompt, 33, "es es2", "leer el mensaje "},
    {Table::Function, 58, "es es2", "BORRAR-MENSAJE"},
    {Table::Function, 82, "es es2", "LEER-MENSAJE"},
    // On and off in their own words.
    {Table::Prompt, 882, "fr", "DÉSACTIVÉ"},
    {Table::Prompt, 883, "fr", "ACTIVÉ"},
    {Table::Prompt, 882, "es es2", "INACTIVO"},
    {Table::Prompt, 883, "es es2", "ACTIVO"},
    {Table::Prompt, 1527, "fr", "ENREGISTREMENT ACTIVÉ"},
    {Table::Prompt, 1528, "fr", "ENREGISTREMENT DÉSACTIVÉ"},
    {Table::Prompt, 1527, "es es2", "REGISTRO ACTIVADO"},
    {Table::Prompt, 1528, "es es2", "REGISTRO DESACTIVADO"},
    {Table::Function, 40, "fr", "PAROLE-MARCHE"},
    {Table::Function, 41, "fr", "PAROLE-ARRÊT"},
    {Table::Function, 39, "fr", "ANNONCES-VOCALES-MARCHE/ARRÊT"},
    {Table::Function, 40, "es es2", "VOZ-ACTIVADA"},
    {Table::Function, 41, "es es2", "VOZ-DESACTIVADA"},
    {Table::Function, 193, "es es2", "PREDICCIÓN-ACTIVADA/-DESACTIVADA"},
    // The Mexican column uses Latin-American words; the speaker differs from Peru's.
    {Table::Prompt, 12, "es2", "salir del programa "},
    {Table::Prompt, 425, "es es2", "<ENTER>"},
    {Table::Prompt, 1121, "es es2", "Mouse/trackball/joystick USB"},
    {Table::Prompt, 1681, "es es2", "ustedes"},
    {Table::Function, 204, "es es2", "CONTROL-IR"},
    {Table::Prompt, 97, "es", "Volumen del altavoz"},
    {Table::Prompt, 97, "es2", "Volumen del parlante"},
    // German speech is "Stimme" or "Sprachausgabe" here too.
    {Table::Prompt, 948, "de", "Aufgenommene Stimme"},
    {Table::Prompt, 1306, "de", "Test aufgenommene Stimme"},
    {Table::Prompt, 2800, "de", "Wörterbuch der Sprachausgabe tts.dic nicht gefunden, das Gerät wird beendet!"},
    {Table::Function, 117, "de", "SPRACH-AUSGABE-MARKE"},
    {Table::Function, 118, "de", "TEXT-SPRACH-AUSGABE-MARKE"},
    // The German relative clause ends in its verb.
    {Table::Prompt, 3154, "de", "Wirklich alle Sequenzen löschen, die mit diesen Symbolen beginnen?\n%s"},
    // Sorted by word, not word order.
    {Table::Prompt, 843, "es es2", "Palabras / frases visibles (ordenadas por palabra)"},
    {Table::Prompt, 845, "es es2", "Palabras / frases ocultas (ordenadas por palabra)"},
    {Table::Prompt, 847, "es es2", "Palabras / frases visibles (ordenadas por el último icono)"},
    {Table::Prompt, 853, "es es2", "Palabras / frases ocultas (ordenadas por el primer icono)"},
    {Table::Prompt, 1130, "fr", "Couleur\npersonnalisée %d"},
    // Key labels whose lines were longer than any English line.
    {Table::Function, 121, "de", "TELEFON-WÄHLEN/-AUFLEGEN"},
    {Table::Function, 61, "fr", "BOÎTE À-OUTILS-SIMPLE"},
    {Table::Function, 78, "fr", "BOÎTE À-OUTILS-COMPLÈTE"},
    {Table::Function, 119, "fr", "MP3-LECTURE/-PAUSE"},
    {Table::Function, 121, "fr", "TÉLÉPHONE-APPELER/-RACCROCHER"},
    {Table::Function, 119, "es es2", "MP3-REPRODUCIR/-PAUSA"},
    {Table::Function, 121, "es es2", "TELÉFONO-LLAMAR/-COLGAR"},
    // English wording written for this project.
    {Table::Prompt, 780, "en", "Back Up Word List"},
    {Table::Prompt, 2186, "en", "The vocabulary file %s is too large for memory and was not loaded."},
    {Table::Prompt, 1843, "en", "Auto Delete Text Messages"},
};

int ColumnOf(const std::string& tag) {
    for (int k = 0; k < kWordingLanguages; ++k)
        if (tag == kColumnNames[k]) return k;
    return -1;
}

TEST(ScreenTextWording, ReviewedRowsHoldTheirTexts) {
    for (const Reviewed& r : kReviewed) {
        const char* const(*table)[ui::TEXT_COLUMNS] = r.table == Table::Prompt ? MasterPrompts : MasterFunctionNames;
        SCOPED_TRACE(std::string(r.table == Table::Prompt ? "prompt " : "function ") + std::to_string(r.id));
        std::string columns = r.columns;
        for (size_t at = 0; at < columns.size();) {
            size_t end = columns.find(' ', at);
            if (end == std::string::npos) end = columns.size();
            const int column = ColumnOf(columns.substr(at, end - at));
            ASSERT_GE(column, 0) << columns;
            EXPECT_EQ(table[r.id][column], Latin1(r.text)) << kColumnNames[column];
            at = end + 1;
        }
    }
}

// ---------------------------------------------------------------- room on the screen

TEST(ScreenTextWording, LabelsStayWithinTheRoomTheScreenGivesThem) {
    // The on-screen keyboard's space key holds at most 7 characters; the status panel's four
    // labels are right-aligned in 11 character cells.
    struct Limit {
        int id;
        size_t characters;
    };
    for (const Limit& l : {Limit{ui::PROMPT_SPACE_KEY, 7}, Limit{ui::PROMPT_CAPS_LOCK, 11}, Limit{ui::PROMPT_OUTPUT, 11},
                           Limit{ui::PROMPT_CTRL, 11}, Limit{ui::PROMPT_SPEECH, 11}}) {
        for (int language = 0; language < kWordingLanguages; ++language)
            EXPECT_LE(strlen(MasterPrompts[l.id][language]), l.characters)
                << "prompt " << l.id << " " << kColumnNames[language] << ": " << MasterPrompts[l.id][language];
    }
    // A key shows a function name one "-" piece a line: no line of another language is longer
    // than the longest English line.
    size_t longest_english = 0;
    for (int code = 0; code < ui::FUNCTION_CODES; ++code)
        for (const std::string& line : KeyLines(MasterFunctionNames[code][LA_ENGLISH]))
            longest_english = std::max(longest_english, line.size());
    EXPECT_EQ(longest_english, 12u);
    for (int code = 0; code < ui::FUNCTION_CODES; ++code)
        for (int language = 1; language < kWordingLanguages; ++language)
            for (const std::string& line : KeyLines(MasterFunctionNames[code][language]))
                EXPECT_LE(line.size(), longest_english)
                    << "function " << code << " " << kColumnNames[language] << ": " << MasterFunctionNames[code][language];
}

// ---------------------------------------------------------------- words not to be confused

TEST(ScreenTextWording, OnAndOffAreNotTheYesAndNoOfTheButtons) {
    for (int language = 0; language < kWordingLanguages; ++language) {
        SCOPED_TRACE(kColumnNames[language]);
        const std::string yes = MasterPrompts[ui::PROMPT_YES][language], no = MasterPrompts[ui::PROMPT_NO][language];
        for (int id : {ui::PROMPT_OFF, ui::PROMPT_ON, 1527, 1528}) {
            EXPECT_NE(MasterPrompts[id][language], yes) << id;
            EXPECT_NE(MasterPrompts[id][language], no) << id;
            EXPECT_FALSE(HasWords(MasterPrompts[id][language], yes) || HasWords(MasterPrompts[id][language], no))
                << id << ": " << MasterPrompts[id][language];
        }
        EXPECT_STRNE(MasterPrompts[ui::PROMPT_OFF][language], MasterPrompts[ui::PROMPT_ON][language]);
    }
    // The function names of French and Spanish switch with on and off words too: no piece of a
    // name between "-", "/" and blanks is the YES or NO of its column.
    int on_off_names = 0;
    for (int language : {LA_FRENCH, LA_SPANISH, LA_SPANISH_2}) {
        const std::string yes = MasterPrompts[ui::PROMPT_YES][language], no = MasterPrompts[ui::PROMPT_NO][language];
        for (int code = 0; code < ui::FUNCTION_CODES; ++code) {
            std::string name = MasterFunctionNames[code][language];
            for (char& c : name)
                if (c == '-' || c == '/') c = ' ';
            EXPECT_FALSE(HasWords(name, yes) || HasWords(name, no))
                << "function " << code << " " << kColumnNames[language] << ": " << MasterFunctionNames[code][language];
            const std::string english = MasterFunctionNames[code][LA_ENGLISH];
            if (english.size() > 3 && (english.compare(english.size() - 3, 3, "-ON") == 0 ||
                                       english.compare(english.size() - 4, 4, "-OFF") == 0))
                ++on_off_names;
        }
    }
    EXPECT_GE(on_off_names, 3 * 15);
}

TEST(ScreenTextWording, OneThingHasOneWordInEachLanguage) {
    // A word that names, in its column, what another word names everywhere else there.
    struct Avoided {
        int language;
        const char* word;   // UTF-8, a whole word in this case (the German nouns' capital)
        const char* instead;
    };
    const Avoided kAvoided[] = {
        {LA_GERMAN, "Ikon", "Symbol"},       {LA_GERMAN, "Folge", "Sequenz"}, {LA_GERMAN, "Folgen", "Sequenzen"},
        {LA_FRENCH, "perso", "personnalisé"}, {LA_SPANISH, "RETORNO", "ENTER"}, {LA_SPANISH_2, "RETORNO", "ENTER"},
    };
    for (const Avoided& a : kAvoided) {
        int uses = 0;
        for (int id = 0; id < ui::MAX_PROMPTS; ++id) {
            const char* text = MasterPrompts[id][a.language];
            if (!text) continue;
            EXPECT_FALSE(HasWords(text, Latin1(a.word), true)) << "prompt " << id << " " << kColumnNames[a.language]
                                                          << " says \"" << a.word << "\", not \"" << a.instead
                                                          << "\": " << text;
            uses += HasWords(text, Latin1(a.instead), true);
        }
        EXPECT_GT(uses, 0) << a.instead;
    }
    // The RETURN key has one name in each language, on the on-screen keyboard and in the
    // keyboard keys of the output macros.
    constexpr int kOutputMacroReturnKey = 2720;
    for (int language = 0; language < kWordingLanguages; ++language)
        EXPECT_STREQ(MasterPrompts[ui::PROMPT_ENTER_KEY][language], MasterPrompts[kOutputMacroReturnKey][language])
            << kColumnNames[language];
    // French asks with "Choisissez", as its other requests do, never with an infinitive.
    for (int id = 0; id < ui::MAX_PROMPTS; ++id) {
        const char* text = MasterPrompts[id][LA_FRENCH];
        EXPECT_FALSE(text && std::strncmp(text, "Choisir", 7) == 0) << "prompt " << id << ": " << text;
    }
    // A Spanish question opened with "¿" is closed with "?".
    for (int language : {LA_SPANISH, LA_SPANISH_2}) {
        for (int id = 0; id < ui::MAX_PROMPTS; ++id) {
            const std::string text = MasterPrompts[id][language] ? MasterPrompts[id][language] : "";
            for (size_t open = text.find('\xBF'); open != std::string::npos; open = text.find('\xBF', open + 1))
                EXPECT_NE(text.find('?', open), std::string::npos) << "prompt " << id << " " << kColumnNames[language]
                                                                  << ": " << text;
        }
    }
}

TEST(ScreenTextWording, SpanishColumnsUseLatinAmericanWords) {
    // Both Spanish columns are Latin-American editions (Mexico and Peru): Spain's words for
    // these things are not theirs.
    const char* const kSpainOnly[] = {"ordenador", "ratón", "móvil",  "mando",  "fichero",   "vosotros",
                                      "disco USB", "intro", "pulse", "añadir", "emparejar", "introduzca"};
    for (int language : {LA_SPANISH, LA_SPANISH_2}) {
        auto check = [&](const char* what, int id, const char* text) {
            for (const char* word : kSpainOnly)
                EXPECT_FALSE(HasWords(text, Latin1(word)))
                    << what << " " << id << " " << kColumnNames[language] << " says \"" << word << "\": " << text;
        };
        for (int id = 0; id < ui::MAX_PROMPTS; ++id) check("prompt", id, MasterPrompts[id][language]);
        for (int code = 0; code < ui::FUNCTION_CODES; ++code) check("function", code, MasterFunctionNames[code][language]);
    }
    // "then select OK" asks for the OK key in words in French and Spanish alike.
    for (int id = 0; id < ui::MAX_PROMPTS; ++id) {
        EXPECT_EQ(std::string(MasterPrompts[id][LA_FRENCH]).find("puis OK"), std::string::npos) << id;
        for (int language : {LA_SPANISH, LA_SPANISH_2})
            EXPECT_EQ(std::string(MasterPrompts[id][language]).find(" y OK"), std::string::npos) << id;
    }
}

}  // namespace
