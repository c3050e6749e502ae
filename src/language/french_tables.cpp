// The French word rules' tables, written in UTF-8 so that they read as French; FrenchTables()
// converts them to the program's Latin-1 once. Each table is searched in the order written.

#include "french.h"
#include "platform/files.h"

namespace language {

namespace {

// Noun plural exceptions: the word and what its plural adds ("^^" deletes the two letters
// before it, "@" replaces the whole word by what follows it). Any other word adds "+s".
const char* const kNounExceptions[][2] = {
    {"bijou", "x"},        {"caillou", "x"},   {"chou", "x"},         {"genou", "x"},
    {"hibou", "x"},        {"joujou", "x"},    {"pou", "x"},
    {"bail", "^^ux"},      {"corail", "^^ux"}, {"émail", "^^ux"},     {"soupirail", "^^ux"},
    {"travail", "^^ux"},   {"vantail", "^^ux"}, {"vitrail", "^^ux"},
    {"oeil", "@yeux"},     {"monsieur", "@messieurs"},   {"madame", "@mesdames"},
    {"mademoiselle", "@mesdemoiselles"},       {"monseigneur", "@messeigneurs"},
    {"pneu", "s"},         {"bleu", "s"},      {"landau", "s"},       {"sarrau", "s"},
    {"émau", "s"},         {"bal", "s"},       {"récital", "s"},      {"festival", "s"},
    {"cal", "s"},          {"carnaval", "s"},  {"chacal", "s"},       {"régal", "s"},
    {"match", "es"},       {"box", "es"},      {"sandwich", "es"},
};

// The noun plural's rewrites, in order.
const char* const kNounRules[] = {
    R"(/(.)(.)\^\^//g)",
    R"(/([szx])\+s/\1/g)",
    R"(/(au|eau|eu|oeu)\+s/\1x/g)",
    R"(/(a)l\+s/\1ux/g)",
};

// Adjective codes: the text put between the word and the feminine ending ("&" doubles the
// consonant before it; "-", "--", "---" replace the 1, 2 or 3 letters before them by what
// follows; "%" is deleted). 8, 13 and 14 use the special stems; 15 is an adjective whose forms
// are all the word itself; 0 is none.
const char* const kAdjCode[16] = {
    "", "&", "%", "--èt", "t", "---ric", "--ress", "h", "", "-qu", "-c", "-gn", "-ss", "", "", "",
};

// Adjectives with their code.
const struct {
    // Masculine singular, in UTF-8 until Build() converts it. The two words of bon_marché are
    // joined by an underscore, so a lookup has to spell it that way too. Since the table is
    // searched from the top, a second row for the same word would never be reached.
    const char* word;
    // An index into kAdjCode, so it must lie in 0 to 15. Code 5 gives moteur---ric+e, whose three
    // dashes drop "eur" and leave motrice; code 3 gives complet--èt+e, which becomes complète;
    // code 1 gives bas&+e, which becomes basse. A word with code 8 or 13 also needs a row in
    // kSpecialStems, and each of the twelve such words here has one.
    int code;
} kAdjExceptions[] = {
    {"bas", 1},          {"gros", 1},         {"épais", 1},        {"gras", 1},
    {"las", 1},          {"métis", 1},        {"nul", 1},          {"quel", 1},
    {"moteur", 5},       {"malin", 11},       {"bénin", 11},       {"sec", 8},
    {"beau", 13},        {"frais", 8},        {"hébreu", 8},       {"doux", 10},
    {"tiers", 10},       {"turc", 9},         {"public", 9},       {"faux", 12},
    {"grec", 8},         {"blanc", 7},        {"franc", 7},        {"fou", 13},
    {"mou", 13},         {"vieux", 13},       {"bon_marché", 15},  {"tout", 2},
    {"nouveau", 13},     {"banal", 2},        {"final", 2},        {"natal", 2},
    {"naval", 2},        {"fatal", 2},        {"toscan", 2},       {"paysan", 2},
    {"meilleur", 2},     {"supérieur", 2},    {"inférieur", 2},    {"mineur", 2},
    {"antérieur", 2},    {"postérieur", 2},   {"ultérieur", 2},    {"extérieur", 2},
    {"intérieur", 2},    {"citérieur", 2},    {"majeur", 2},       {"vengeur", 6},
    {"enchanteur", 6},   {"exécuteur", 5},    {"persécuteur", 5},  {"favori", 4},
    {"rigolo", 4},       {"coi", 4},          {"complet", 3},      {"incomplet", 3},
    {"concret", 3},      {"désuet", 3},       {"discret", 3},      {"indiscret", 3},
    {"inquiet", 3},      {"replet", 3},       {"secret", 3},       {"boulot", 1},
    {"maigriot", 1},     {"pâlot", 1},        {"sot", 1},          {"vieillot", 1},
    {"roux", 12},        {"créateur", 5},     {"protecteur", 5},   {"leur", 14},
    {"andalou", 8},      {"exprès", 8},       {"profès", 8},
};

// The stems of the feminine (and the masculine special form) of codes 8 and 13.
const char* const kSpecialStems[][2] = {
    {"hébreu", "hébraïqu"}, {"sec", "sèch"},   {"frais", "fraîch"},    {"grec", "grecqu"},
    {"beau", "bel"},        {"fou", "fol"},    {"mou", "mol"},         {"vieux", "vieil"},
    {"nouveau", "nouvel"},  {"andalou", "andalous"}, {"exprès", "express"}, {"profès", "profess"},
};

// The rewrites of coded and of regular adjectives, in order.
const char* const kCodedAdjRules[] = {
    R"(/([^aeiou])\&\+e/\1\1e/g)", R"(/(...)\-\-\-(.+)\+e/\2e/g)", R"(/(..)\-\-(.+)\+e/\2e/g)",
    R"(/(.)\-(.+)\+e/\2e/g)",      R"(/eau\+s/eaux/g)",            R"(/eu\+s/eux/g)",
    R"(/(x)\+s/\1/g)",             R"(/(s)\+s/\1/g)",              R"(/tout\+s/tous/g)",
};
// A rule that fires uses up the +, so later rules no longer match: long+e becomes longue at g+e
// and is not touched by gu+e, which is for aigu+e, aiguë. The narrow ending has to precede the
// wide one: bref+e must meet ef+e, giving brève, before f+e would make it "breve". Nothing is
// anchored at the end, so bon+es gives bonnes as well. A word no rule fits, such as petit+e, keeps
// its + sign.
const char* const kRegularAdjRules[] = {
    R"(/([aoe])n\+e/\1nne/g)", R"(/([ei])l\+e/\1lle/g)", R"(/et\+e/ette/g)",   R"(/g\+e/gue/g)",
    R"(/ef\+e/ève/g)",         R"(/f\+e/ve/g)",          R"(/er\+e/ère/g)",    R"(/gu\+e/guë/g)",
    R"(/s\+s/s/g)",            R"(/al\+s/aux/g)",        R"(/([xz])\+s/\1/g)", R"(/x\+e/se/g)",
    R"(/eur\+e/euse/g)",       R"(/([ae])u\+s/\1ux/g)",  R"(/e\+e/e/g)",
};

// Irregular verbs. Columns: infinitive (or its ending), present participle, past participle,
// present stem, future stem, subjunctive stem, present je, tu, il, nous, vous, ils.
const char* const kIrregularVerbs[][12] = {
    // infinitive    pres. part.     past part.   pres.  future     subj.   je      tu     il     nous      vous     ils
    {"acquérir",    "acquérant",    "acquis",    "",    "acquerr", "",     "",     "",    "",    "",       "",      ""},
    {"aller",       "allant",       "allé",      "",    "ir",      "",     "vais", "vas", "va",  "",       "",      "vont"},
    {"asseoir",     "asseyant",     "assis",     "",    "assiér",  "",     "",     "",    "",    "",       "",      ""},
    {"boire",       "buvant",       "bu",        "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"clure",       "cluant",       "clu",       "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"luire",       "luisant",      "lui",       "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"nuire",       "nuisant",      "nui",       "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"coudre",      "cousant",      "cousu",     "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"courir",      "courant",      "couru",     "",    "courr",   "",     "",     "",    "",    "",       "",      ""},
    {"indre",       "ignant",       "int",       "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"croire",      "croyant",      "cru",       "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"croître",     "croissant",    "crû",       "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"cueillir",    "cueillant",    "cueilli",   "",    "cueiller", "",    "",     "",    "",    "",       "",      ""},
    {"devoir",      "devant",       "dû",        "",    "devr",    "",     "",     "",    "",    "",       "",      ""},
    {"dormir",      "dormant",      "dormi",     "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"crire",       "crivant",      "crit",      "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"envoyer",     "envoyant",     "envoyé",    "",    "enverr",  "",     "",     "",    "",    "",       "",      ""},
    {"être",        "étant",        "été",       "",    "ser",     "soy",  "suis", "es",  "est", "sommes", "êtes",  "sont"},
    {"faillir",     "faillant",     "failli",    "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"faire",       "faisant",      "fait",      "",    "fer",     "fass", "",     "",    "fait", "",      "faites", "font"},
    {"falloir",     "",             "fallu",     "fall", "faudr",  "faill", "",     "",    "",    "",       "",      ""},
    {"fuir",        "fuyant",       "fui",       "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"haïr",        "haïssant",     "haï",       "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"lire",        "lisant",       "lu",        "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"mettre",      "mettant",      "mis",       "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"mourir",      "mourant",      "mort",      "",    "mourr",   "",     "",     "",    "",    "",       "",      ""},
    {"mouvoir",     "mouvant",      "mû",        "",    "mouvr",   "",     "",     "",    "",    "",       "",      ""},
    {"naître",      "naissant",     "né",        "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"aître",       "aissant",      "u",         "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"couvrir",     "couvrant",     "couvert",   "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"ouvrir",      "ouvrant",      "ouvert",    "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"plaire",      "plaisant",     "plu",       "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"pleuvoir",    "pleuvant",     "plu",       "",    "pleuvr",  "",     "",     "",    "",    "",       "",      ""},
    {"pouvoir",     "pouvant",      "pu",        "",    "pourr",   "puiss", "",    "",    "",    "",       "",      ""},
    {"prendre",     "prenant",      "pris",      "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"cevoir",      "cevant",       "çu",        "",    "cevr",    "",     "",     "",    "",    "",       "",      ""},
    {"résoudre",    "résolvant",    "résolu",    "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"ffrir",       "ffrant",       "ffert",     "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"frire",       "frisant",      "frit",      "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"rire",        "riant",        "ri",        "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"savoir",      "sachant",      "su",        "sav", "saur",    "",     "",     "",    "",    "",       "",      ""},
    {"suivre",      "suivant",      "suivi",     "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"tenir",       "tenant",       "tenu",      "",    "tiendr",  "",     "",     "",    "",    "",       "",      ""},
    {"vaincre",     "vainquant",    "vaincu",    "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"valoir",      "valant",       "valu",      "",    "vaudr",   "",     "",     "",    "",    "",       "",      ""},
    {"venir",       "venant",       "venu",      "",    "viendr",  "",     "",     "",    "",    "",       "",      ""},
    {"vêtir",       "vêtant",       "vêtu",      "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"vivre",       "vivant",       "vécu",      "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"vouloir",     "voulant",      "voulu",     "",    "voudr",   "",     "",     "",    "",    "",       "",      ""},
    {"partir",      "partant",      "parti",     "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"servir",      "servant",      "servi",     "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"mentir",      "mentant",      "menti",     "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"sentir",      "sentant",      "senti",     "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"repentir",    "repentant",    "repenti",   "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"sortir",      "sortant",      "sorti",     "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"acheter",     "achetant",     "acheté",    "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"becqueter",   "becquetant",   "becqueté",  "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"bourreler",   "bourrelant",   "bourrelé",  "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"ciseler",     "ciselant",     "ciselé",    "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"celer",       "celant",       "celé",      "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"manteler",    "mantelant",    "mantelé",   "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"écarteler",   "écartelant",   "écartelé",  "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"étiqueter",   "étiquetant",   "étiqueté",  "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"fureter",     "furetant",     "fureté",    "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"haleter",     "haletant",     "haleté",    "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"harceler",    "harcelant",    "harcelé",   "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"geler",       "gelant",       "gelé",      "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"modeler",     "modelant",     "modelé",    "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"marteler",    "martelant",    "martelé",   "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"appeler",     "appelant",     "appelé",    "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"peler",       "pelant",       "pelé",      "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"souffrir",    "souffrant",    "souffert",  "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"tressaillir", "tressaillant", "tressailli", "",   "",        "",     "",     "",    "",    "",       "",      ""},
    {"assaillir",   "assaillant",   "assailli",  "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"bouillir",    "bouillant",    "bouilli",   "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"pourvoir",    "pourvoyant",   "pourvu",    "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"surseoir",    "sursoyant",    "sursis",    "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"choir",       "choyant",      "chu",       "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"traire",      "trayant",      "trait",     "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"prévoir",     "prévoyant",    "prévu",     "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"absoudre",    "absolvant",    "absous",    "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"dissoudre",   "dissolvant",   "dissous",   "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"moudre",      "moulant",      "moulu",     "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"clore",       "closant",      "clos",      "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"maudire",     "maudissant",   "maudit",    "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"confire",     "confisant",    "confit",    "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"suffire",     "suffisant",    "suffi",     "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"uire",        "uisant",       "uit",       "",    "",        "",     "",     "",    "",    "",       "",      ""},
    {"dire",        "disant",       "dit",       "",    "",        "",     "",     "",    "",    "",       "dites", ""},
    {"avoir",       "ayant",        "eu",        "av",  "aur",     "",     "ai",   "as",  "a",   "",       "",      "ont"},
    {"voir",        "voyant",       "vu",        "",    "verr",    "",     "",     "",    "",    "",       "",      ""},
    {"taire",       "taisant",      "tu",        "",    "",        "",     "",     "",    "",    "",       "",      ""},
};

// The verb rewrites. Within a step the first branch whose condition holds runs all its
// commands; the infinitive is the word without its reflexive pronoun.
const struct {
    // Steps ascend and each works on the text left by those before it, so renumbering or moving
    // one changes results. With sav++s, step 10 makes sais; were step 11 to come first, it would
    // drop the v and leave "sas". With recev++s, step 3 gives rec+oiv++s, step 11 rec+ois, and
    // step 28 reçois. Step 30 deletes every remaining +, so rules that look for one must precede
    // it, while steps 31 to 37 match the joined-up word.
    int step;
    // Rows with the same step and letter form one branch, must stand together and repeat the same
    // condition. Step 7 shows why a branch may need two commands: acquér++*e takes the first and
    // gets è, while acquér++s takes the second and gets a plain ie, for acquiers. Letters b and c
    // are alternatives to the ones above them, tried in that order.
    char branch;
    // Decides whether the branch applies, judged on the verb and not on the text being rewritten.
    // Because the first branch that holds ends the search within a step, an Otherwise row has to
    // be the last branch of its step, as in steps 17, 21 and 29.
    FrWhen when;
    // A regular expression for the infinitive, filled in just for the three conditions that name
    // an infinitive. Most have only the closing $, so that compounds follow their base verb:
    // (prendre|tenir|venir)$ also takes in comprendre and retenir. Step 24 adds ^ to keep
    // compounds out, since prévaloir has prévale where valoir has vaille.
    const char* pattern;
    // Written /search/replacement/, with a final g to replace every match, which step 30 needs to
    // clear all the + signs. In the search, \+ and \* are the literal marks put between stem and
    // ending. A command often carries the marks over for later steps: for vouloir, step 2 turns
    // voul++s into veul++s, step 20 needs that ++ to make veus, and step 22 ends with veux.
    const char* command;
} kVerbRules[] = {
    {1, 'a', FrWhen::Always, "", R"(/bu(v\+\+)/boi\1/)"},
    {2, 'a', FrWhen::IfInfinitive, "(vouloir|pouvoir|mouvoir|mourir)$", R"(/o(u[vlr]\+\+)/e\1/)"},
    {3, 'a', FrWhen::Always, "", R"(/(c|d)e(v\+\+)/\1\+oi\2/)"},
    {4, 'a', FrWhen::Always, "", R"(/(t|v)e(n\+\+)/\1ie\2/)"},
    {5, 'a', FrWhen::Always, "", R"(/(a|o|u)y(\+\+)?(\*)?(e|s|t)/\1i\2\3\4/)"},
    {6, 'a', FrWhen::Always, "", R"(/ey(\+\+)(s|t)/ied\1\2/)"},
    {7, 'a', FrWhen::IfInfinitive, "acquérir$", R"(/é(r\+\+\*?e)/iè\1/)"},
    {7, 'a', FrWhen::IfInfinitive, "acquérir$", R"(/é(r\+\+[st])/ie\1/)"},
    {8, 'a', FrWhen::Always, "", R"(/(a)ï(ss\+\+)(s|t)/\1i\2\3/)"},
    {9, 'a', FrWhen::Always, "", R"(/qu\+\+(s|t)/c\1/)"},
    {10, 'a', FrWhen::Always, "", R"(/av\+\+(s|t)/ai\1/)"},
    {11, 'a', FrWhen::Always, "", R"(/v\+\+(s|t)/\1/)"},
    {12, 'a', FrWhen::Always, "", R"(/(r|n)(t|m|v)\+\+(s|t)/\1\3/)"},
    {13, 'a', FrWhen::Always, "", R"(/(sou|in)d\+\+(s|t)/\1\2/)"},
    {14, 'a', FrWhen::UnlessInfinitive, "vêtir$", R"(/t(t?)\+\+(s|t)/\1\2/)"},
    {15, 'a', FrWhen::Always, "", R"(/ss?\+\+s/s/)"},
    {16, 'a', FrWhen::UnlessInfinitive, "(haïr|taire)$", R"(/aiss?\+\+t/aît/)"},
    {16, 'a', FrWhen::UnlessInfinitive, "(haïr|taire)$", R"(/os\+\+t/ôt/)"},
    {17, 'a', FrWhen::IfInfinitive, "(haïr|taire)$", R"(/aiss?\+\+t/ait/)"},
    {17, 'b', FrWhen::Otherwise, "", R"(/diss\+\+t/dit/)"},
    {18, 'a', FrWhen::Always, "", R"(/is\+\+t/it/)"},
    {19, 'a', FrWhen::Always, "", R"(/ai?ll?\+\+(s|t)/au\1/)"},
    {20, 'a', FrWhen::Always, "", R"(/ui?ll?\+\+(s|t)/u\1/)"},
    {21, 'a', FrWhen::IfInfinitive, "(prendre|tenir|venir)$", R"(/en\+\+\*?e/enne/)"},
    {21, 'b', FrWhen::TableVerb, "", R"(/e(l|t)\+\+(\*)?e/è\1e/)"},
    {21, 'c', FrWhen::Otherwise, "", R"(/e([nmsvc]|vr)\+\+(\*)?e/è\1e/)"},
    {21, 'c', FrWhen::Otherwise, "", R"(/e(l|t)\+\+(\*?)e/e\1\1\2e/)"},
    {22, 'a', FrWhen::IfInfinitive, "(vouloir|pouvoir|valoir|faillir)$", R"(/us$/ux/)"},
    // é before one or two consonants, or gu, qu (cède, célèbre, lègue); not atténue.
    {23, 'a', FrWhen::Always, "", R"(/é(gu|qu|[^aeiouy][^aeiouy]?)\+\+(\*)?e/è\1e/)"},
    {24, 'a', FrWhen::ExactInfinitive, "^(aller|vouloir|valoir)$", R"(/([au])(l)l?\+\+\*e/\1i\2\2e/)"},
    {25, 'a', FrWhen::Always, "", R"(/([^a])(\+\+)?\*e/\1e/)"},
    {26, 'a', FrWhen::Always, "", R"(/([d|t|c])(\+\+)?t$/\1/)"},
    {27, 'a', FrWhen::Always, "", R"(/g\+(a|o)/ge\1/)"},
    {28, 'a', FrWhen::Always, "", R"(/c\+(a|o)/ç\1/)"},
    {29, 'a', FrWhen::TableVerb, "", R"(/e(l|t)(\+\+e|er\+)/è\1\2/)"},
    {29, 'b', FrWhen::Otherwise, "", R"(/e(l|t)(\+\+e|er\+)/e\1\1\2/)"},
    {29, 'b', FrWhen::Otherwise, "", R"(/e([nmsvc]|vr)(\+\+e|er\+)/è\1\2/)"},
    {30, 'a', FrWhen::Always, "", R"(/\+//g)"},
    // The subjunctive plurals of avoir and être only: payer's imperfect keeps "payions".
    {31, 'a', FrWhen::IfInfinitive, "avoir$", R"(/ayions/ayons/)"},
    {32, 'a', FrWhen::IfInfinitive, "avoir$", R"(/ayiez/ayez/)"},
    {33, 'a', FrWhen::IfInfinitive, "être$", R"(/soyions/soyons/)"},
    {34, 'a', FrWhen::IfInfinitive, "être$", R"(/soyiez/soyez/)"},
    {35, 'a', FrWhen::Prefixed, "", R"(/û$/u/)"},
    // inclure and occlure: inclus, occlus (conclure, exclure: conclu, exclu).
    {36, 'a', FrWhen::IfInfinitive, "^(in|oc)clure$", R"(/clu$/clus/)"},
    // The verbs of croître keep its circumflex only in the third person: accrois, accroît.
    {37, 'a', FrWhen::Prefixed, "", R"(/oîs$/ois/)"},
};

// In Latin-1 every letter is one byte, and the rules count on it: a "." or a class such as
// [^aeiouy] then stands for one whole letter, where in UTF-8 it could match half of an é. Words
// run through the rules must therefore be Latin-1 too. The tables can hold just what Latin-1 has;
// œ is not in it, so oeil is spelt with o and e.
std::string L1(const char* utf8) { return plat::utf8_to_latin1(utf8); }

// Copies every table row by row with push_back, which keeps the written order that searches and
// rewrites depend on. Text that may hold accents goes through L1() on the way; numbers, letters
// and conditions are copied as they are.
FrTables Build() {
    FrTables t;
    // An exception's ending has no + unless it is written there, which is what shields it from the
    // noun rules: bal with "s" is already bals, while cheval+s is caught by the al rule and
    // becomes chevaux. bail^^ux loses "il" with the two carets and becomes baux.
    for (const auto& row : kNounExceptions) t.noun_exceptions.push_back({L1(row[0]), L1(row[1])});
    // The three plural rules each consume the +, so no more than one of them changes a given
    // ending: nez+s gives nez, bateau+s gives bateaux. An ordinary chat+s matches none of them and
    // still has its + afterwards.
    for (const char* rule : kNounRules) t.noun_rules.push_back(L1(rule));
    // The position in this vector is the adjective code, so all 16 entries are pushed, those
    // without text included. Skipping one would shift every code after it.
    for (const char* text : kAdjCode) t.adj_code_text.push_back(L1(text));
    for (const auto& row : kAdjExceptions) t.adj_exceptions.push_back({L1(row.word), row.code});
    // The second column is a stem and not a finished feminine: sèch still lacks its e. The same
    // column serves the masculine special form, as with bel and vieil.
    for (const auto& row : kSpecialStems) t.special_stems.push_back({L1(row[0]), L1(row[1])});
    // The dash rules must stay in the order three, two, one. If the two-dash rule saw
    // moteur---ric+e first, it would take "ur--" as its match and leave "mote-rice" where motrice
    // is wanted.
    for (const char* rule : kCodedAdjRules) t.coded_adj_rules.push_back(L1(rule));
    // Kept apart from the coded list because these rules would spoil coded words: complet+e would
    // become "complette", supérieur+e "supérieuse", toscan+e "toscanne" and banal+s "banaux".
    for (const char* rule : kRegularAdjRules) t.regular_adj_rules.push_back(L1(rule));
    // Row order matters, as a first column may be just an ending. The longer entry has to come
    // before the ending it contains: frire before rire, couvrir before ouvrir, naître before
    // aître, savoir before avoir, and avoir before voir. A new verb belongs above any shorter row
    // that also fits it.
    for (const auto& row : kIrregularVerbs) {
        FrIrregularVerb v;
        // The bound is the row width of kIrregularVerbs. Columns 0 to 5 hold the infinitive,
        // participles and stems, and 6 to 11 the present from je to ils, so aller has vais in
        // col[6] and vont in col[11]. Adding a column means changing the array width, this bound
        // and the size of col together, and a column put in the middle renumbers those after it.
        for (int c = 0; c < 12; ++c) v.col[c] = L1(row[c]);
        t.verbs.push_back(v);
    }
    // The braces fill the rule by position, so the order of these five values has to match the
    // order of the members in its type. Both the pattern and the command are converted, since
    // either may contain accents, as in acquérir$ and its é.
    for (const auto& r : kVerbRules) t.verb_rules.push_back({r.step, r.branch, r.when, L1(r.pattern), L1(r.command)});
    // Singular present endings for je, tu and il, in that order. They are plain ASCII, whose bytes
    // are the same in Latin-1, so they need no L1(). The star belongs to each name and not to the
    // shared type, which is why it is repeated before every array after the first.
    const char* const e_set[3] = {"++e", "++es", "++e"}, *const s_set[3] = {"++s", "++s", "++t"},
                      *const is_set[3] = {"is", "is", "it"}, *const subj_set[3] = {"++*e", "++*es", "++*e"};
    for (int i = 0; i < 3; ++i) {
        // The double + marks an ending that can change the stem's vowel: céd++e matches step 23
        // and becomes cède, while céd+ons, with a single +, does not and ends as cédons.
        t.e_set[i] = e_set[i];
        // The consonant that meets this s or t is what many of the steps deal with: batt++s
        // becomes bats at step 14, and vend++t becomes vend at step 26, which drops a t after d, t
        // or c.
        t.s_set[i] = s_set[i];
        // These carry no + at all, so the steps that look for one pass them by: fin with "it" is
        // simply finit.
        t.is_set[i] = is_set[i];
        // The * sets the subjunctive apart from the otherwise equal "++e" endings. Step 24 relies
        // on it to turn all++*e into aille, and step 25 removes the mark elsewhere, so that
        // boiv++*e becomes boive. It has to run after step 24, which could no longer recognise the
        // form without its *.
        t.subj_set[i] = subj_set[i];
    }
    return t;
}

}  // namespace

// Hands out one shared, read-only set of tables. The caller gets a reference and owns nothing; it
// stays valid until static objects are destroyed at program exit.
const FrTables& FrenchTables() {
    // A local static is built on the first call and not at program start, and C++11 and later make
    // other threads wait while that happens. Should Build() throw, the object counts as not yet
    // built and the next call tries again.
    static const FrTables tables = Build();
    return tables;
}

}  // namespace language
