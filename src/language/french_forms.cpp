// The forms of the French word rules, without the dictionary: the plural of nouns, the
// agreement of adjectives and the conjugation of verbs. Each builds a form that still carries marker characters ("+" stem boundary, "++"
// after a present stem, "*" subjunctive ending, "^^", "@", "&", "-", "%") and rewrites it with
// the ordered substitutions of french_tables.cpp.
#include <cstdio>
#include <cstring>

#include "french.h"
#include "regex_subst.h"

namespace language {

namespace {


// Turns a word and a few numeric codes into an inflected form. Nouns and adjectives are looked up
// by exact spelling in the exception tables, while a verb finds its table row by its ending; the
// result decides the stem and the marked ending. The table rewrites then run in order, so the "+"
// boundary has to stay in the text until they are done. Out-of-range codes make the three form
// builders return an empty string, whereas a verb form that does not exist comes back as the
// infinitive without its reflexive pronoun.
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The rules share one text, so a rule sees what the rules before it left. Reordering a table can
// therefore change the spelling.
void Rewrite(std::string& text, const std::vector<std::string>& rules) {
    for (const std::string& rule : rules) RegexSubstitute(text, rule.c_str());
}

void DeleteAll(std::string& text, char c) {
    std::string out;
    for (char k : text)
        if (k != c) out += k;
    text.swap(out);
}

// ---------------------------------------------------------------- nouns

std::string PluralOfPart(const std::string& part) {
    const FrTables& t = FrenchTables();
    // The plain plural, kept when the exceptions do not list the part. "table" starts as
    // "table+s".
    std::string form = part + "+s";
    for (const FrNounException& e : t.noun_exceptions)
        if (e.word == part) {
            form = part + e.ending;
            break;
        }
    // An exception ending that contains "@" replaces the word instead of extending it: everything
    // through the last "@" is cut. An ending "@yeux" would make "oeil@yeux" and leave "yeux".
    const size_t at = form.rfind('@');
    if (at != std::string::npos) form.erase(0, at + 1);
    // The rules may look for "+" to find where the stem ends, so the leftover marks are deleted
    // after them.
    Rewrite(form, t.noun_rules);
    DeleteAll(form, '+');
    return form;
}

// ---------------------------------------------------------------- adjectives

std::string SpecialStem(const std::string& word) {
    // The match is on the whole word. A word that is not listed is its own stem, so callers need
    // no test.
    for (const FrSpecialStem& s : FrenchTables().special_stems)
        if (s.word == word) return s.stem;
    return word;
}

// ---------------------------------------------------------------- verbs

struct Pronouns {
    // These all stay empty for a verb without a reflexive pronoun, so adding them to a form
    // changes nothing.
    std::string p[3];   // je, tu, imperative tu
    std::string q[4];   // nous, vous, imperative nous, vous
    std::string r;      // il, and the participle
};

// Tells whether one rule's condition holds. The row is -1 for a verb conjugated without the table,
// and prefixed means that letters stand before the table's infinitive.
bool RuleApplies(const FrRewrite& rule, const std::string& infinitive, int row, bool prefixed) {
    switch (rule.when) {
        case FrWhen::Always:
        // Otherwise is no different from Always here. It works as a fallback because RewriteVerb
        // stops at the first branch that applies, so it has to stand last in its step.
        case FrWhen::Otherwise:
            return true;
        case FrWhen::IfInfinitive:
        // Both kinds run the same search, so any exactness has to come from the pattern itself.
        case FrWhen::ExactInfinitive:
            return RegexMatch(infinitive.c_str(), rule.pattern.c_str(), 0) != 0;
        case FrWhen::UnlessInfinitive:
            return RegexMatch(infinitive.c_str(), rule.pattern.c_str(), 0) == 0;
        case FrWhen::TableVerb:
            // Verbs ending in "appeler" are refused even when they have a table row, which leaves
            // them to a later branch of the step.
            return row >= 0 && !RegexMatch(infinitive.c_str(), "appeler$", 0);
        case FrWhen::Prefixed:
            return prefixed;
    }
    return false;
}

void RewriteVerb(std::string& form, const std::string& infinitive, int row, bool prefixed) {
    // Rules of one step must stand next to each other in the table, because a step ends where the
    // number changes.
    const std::vector<FrRewrite>& rules = FrenchTables().verb_rules;
    for (size_t i = 0; i < rules.size();) {
        // The step's branches in order: the first that applies runs all its commands.
        const int step = rules[i].step;
        size_t end = i;
        while (end < rules.size() && rules[end].step == step) ++end;
        // Zero means that no branch applied, and the step then leaves the form as it is.
        char chosen = 0;
        for (size_t k = i; k < end && !chosen; ++k)
            if (RuleApplies(rules[k], infinitive, row, prefixed)) chosen = rules[k].branch;
        // The condition is not tested again: one rule that applies brings in the whole branch.
        // With rules a, a, b where only the second a applies, both a commands run and b is
        // skipped.
        for (size_t k = i; k < end; ++k)
            if (rules[k].branch == chosen) RegexSubstitute(form, rules[k].command.c_str());
        i = end;
    }
}

}  // namespace

// ---------------------------------------------------------------- forms

int FrenchAdjectiveCode(const std::string& word) {
    for (const FrAdjException& e : FrenchTables().adj_exceptions)
        if (e.word == word) return e.code;
    return -1;
}


std::string FrenchPluralForm(const std::string& word, int mode) {
    // Word entry depends on the empty result: FrenchPluralOf turns it back into the word.
    if (word.empty() || word.size() > FR_WORD_MAX || mode < 0 || mode > 3) return "";
    if (mode == 3) return word;
    if (mode == 0) return PluralOfPart(word);
    // Parts between "-" and "_": mode 1 inflects the first only, mode 2 the first four.
    std::string out;
    size_t start = 0;
    // Cuts the word at its separators and copies them unchanged. In mode 1 "arc-en-ciel" gives the
    // parts "arc", "en" and "ciel"; just part 0 is inflected, so the plain ending makes
    // "arcs-en-ciel".
    for (int part = 0;; ++part) {
        const size_t sep = word.find_first_of("-_", start);
        const std::string piece = word.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        // An empty piece, as between two adjacent separators, is not inflected but still uses up a
        // part number.
        const bool inflect = !piece.empty() && (part == 0 || (mode == 2 && part < 4));
        out += inflect ? PluralOfPart(piece) : piece;
        if (sep == std::string::npos) break;
        out += word[sep];
        start = sep + 1;
    }
    return out;
}

std::string FrenchPluralOf(const std::string& word, int mode) {
    // Mode 3 also returns the word, so the result does not tell an invariable noun from refused
    // input.
    std::string plural = FrenchPluralForm(word, mode);
    return plural.empty() ? word : plural;
}

std::string FrenchAdjectiveForm(const std::string& word, int form, int adj_class, int adj_code) {
    const FrTables& t = FrenchTables();
    if (word.empty() || word.size() > FR_WORD_MAX) return "";
    std::string out;
    if (adj_class == FR_CODED_ADJECTIVE) {
        const int listed = FrenchAdjectiveCode(word);
        // A code from the exception list overrides the caller's. Zero and -1 both fall back to the
        // argument.
        const int acode = listed > 0 ? listed : adj_code;
        if (acode < 0 || acode >= static_cast<int>(t.adj_code_text.size())) return "";
        // Form 5, the masculine special, exists for code 13 alone.
        if (form < 1 || form > (acode == 13 ? 5 : 4)) return "";
        const std::string stem = SpecialStem(word);
        const std::string plural = word + "+s";
        if (acode == FR_ADJ_INVARIABLE) {
            out = word;
        } else if (acode == 8) {
            const std::string forms[4] = {word, stem + "+e", plural, stem + "+es"};
            out = forms[form - 1];
        } else if (acode == 13) {
            // The "&" marks the join for the rewrite rules, and form 5 is the bare stem. If "beau"
            // has the special stem "bel", the five texts are "beau", "bel&+e", "beau+s", "bel&+es"
            // and "bel".
            const std::string forms[5] = {word, stem + "&+e", plural, stem + "&+es", stem};
            out = forms[form - 1];
        } else if (acode == 14) {
            // Code 14 does not change with gender: forms 1 and 2 are the word, 3 and 4 its plural.
            out = form <= 2 ? word : plural;
        } else {
            // The remaining codes put their own text between the word and the feminine ending; the
            // masculine forms do not use it.
            const std::string& middle = t.adj_code_text[static_cast<size_t>(acode)];
            const std::string forms[4] = {word, word + middle + "+e", plural, word + middle + "+es"};
            out = forms[form - 1];
        }
        DeleteAll(out, '%');
        Rewrite(out, t.coded_adj_rules);
    } else {
        if (form < 1 || form > 4) return "";
        const std::string forms[4] = {word, word + "+e", word + "+s", word + "+es"};
        out = forms[form - 1];
        Rewrite(out, t.regular_adj_rules);
    }
    DeleteAll(out, '+');
    return out;
}

int FrenchIrregularRow(const std::string& word) {
    // The first row that fits wins, so a longer infinitive must stand before a shorter one that it
    // ends with.
    const std::vector<FrIrregularVerb>& verbs = FrenchTables().verbs;
    for (size_t i = 0; i < verbs.size(); ++i) {
        // The verbs of connaître end like naître but go like paraître (connu, not conné).
        if (verbs[i].col[0] == "na\xEEtre" && EndsWith(word, "conna\xEEtre")) continue;
        if (EndsWith(word, verbs[i].col[0])) return static_cast<int>(i);
    }
    return -1;
}

std::string FrenchVerbForm(const std::string& given, int tense, int person, int verb_class) {
    const FrTables& t = FrenchTables();
    if (tense < 1 || tense > 8 || person < 1 || person > 7) return "";
    std::string word = given;
    if (word.size() > FR_WORD_MAX) return "";
    // A reflexive verb: its pronoun is the third person's, and picks the other persons'.
    Pronouns pro;
    if (word.compare(0, 2, "s'") == 0 || word.compare(0, 3, "se_") == 0) {
        const bool elided = word[1] == '\'';
        pro.r = elided ? "s'" : "se_";
        pro.p[0] = elided ? "m'" : "me_";
        pro.p[1] = elided ? "t'" : "te_";
        pro.p[2] = "-toi";
        pro.q[0] = "nous_";
        pro.q[1] = "vous_";
        pro.q[2] = "-nous";
        pro.q[3] = "-vous";
        word.erase(0, pro.r.size());
    }
    if (word.size() < 2) return "";
    // A regular verb is conjugated by its group even when it ends like a table verb
    // (installer is no form of aller).
    const int row = verb_class == FR_REGULAR_VERB ? -1 : FrenchIrregularRow(word);
    const FrIrregularVerb* v = row >= 0 ? &t.verbs[static_cast<size_t>(row)] : nullptr;
    // The letters before the table's infinitive: "devenir" on a row "venir" gives "de", which is
    // put before the columns taken from that row.
    const std::string x = v ? word.substr(0, word.size() - v->col[0].size()) : "";
    // Gives an empty string for a verb without a row, so one emptiness test below covers both a
    // blank column and a regular verb.
    auto col = [&](int c) { return v ? v->col[c] : std::string(); };
    auto drop = [](const std::string& s, size_t n) { return s.size() >= n ? s.substr(0, s.size() - n) : std::string(); };

    const int group = EndsWith(word, "er") ? 1 : EndsWith(word, "ir") ? 2 : 0;
    const std::string* ending = t.s_set;
    std::string P, singular, S, F, past;
    if (v) {
        if (group == 1 || RegexMatch(word.c_str(), "((v|f)rir|ueillir|saillir)$", 0)) ending = t.e_set;
        // Takes "ant" off the present participle: "venant" leaves "ven". This stem serves the
        // plural present, the imperfect and, unless a column says otherwise, the subjunctive.
        P = x + drop(col(1), 3);
        S = P;
        // The singular keeps the consonant of the infinitive here: "prendre" gives "prend".
        if (EndsWith(word, "dre")) singular = word.substr(0, word.size() - 2);
        else if (EndsWith(word, "cro\xEEtre")) singular = word.substr(0, word.size() - 3);
        else singular = P;
        F = !col(4).empty() ? x + col(4) : EndsWith(word, "re") ? drop(word, 1) : word;
        // Column 3 replaces the present stems after S was copied, so the subjunctive keeps the
        // participle's stem unless column 5 gives another.
        if (!col(3).empty()) P = singular = x + col(3);
        if (!col(5).empty()) S = x + col(5);
        past = x + col(2);
    } else if (group == 1) {
        // "parler" gives the stem "parl", the past participle "parlé" and the future stem
        // "parler+", whose extra mark the other groups do not have.
        P = singular = drop(word, 2);
        ending = t.e_set;
        past = P + "\xE9";
        F = word + "+";
        S = P;
    } else if (group == 0) {
        P = singular = drop(word, 2);
        past = P + "u";
        F = drop(word, 1);
        S = P;
    } else {
        // "finir" gives "fin" for the singular, "finiss" for the plural and subjunctive, "fini"
        // for the past participle and "finir" for the future.
        singular = drop(word, 2);
        P = singular + "iss";
        ending = t.is_set;
        past = singular + "i";
        F = word;
        S = P;
    }
    const std::string& I = P;
    // These take their second plural from column 10. The test for "dire" is on the whole word, so
    // "interdire" uses its stem with "+ez".
    const bool own_second_plural = word == "\xEAtre" || word == "dire" || EndsWith(word, "faire");
    // Indexed by person minus 1, with singular and plural alternating: je, nous, tu, vous, il,
    // ils. The pronoun and ending arrays below follow the same order.
    const std::string present[6] = {
        !col(6).empty() ? x + col(6) : singular + ending[0],
        !col(9).empty() ? x + col(9) : P + "+ons",
        !col(7).empty() ? x + col(7) : singular + ending[1],
        own_second_plural ? x + col(10) : P + "+ez",
        !col(8).empty() ? x + col(8) : singular + ending[2],
        !col(11).empty() ? x + col(11) : P + "++ent",
    };
    const std::string* pronoun[6] = {&pro.p[0], &pro.q[0], &pro.p[1], &pro.q[1], &pro.r, &pro.r};
    // A table verb without a present participle is impersonal (falloir): every person is the
    // third singular's (il faut, il fallait, qu'il faille); it has no present participle and
    // no imperative.
    const bool impersonal = v && col(1).empty();
    if (impersonal && (tense == 6 || tense == 8)) return word;
    if (impersonal && person <= 6) person = 5;
    const int k = person - 1;
    std::string form;
    // Person 7 stands for no person, so with a personal tense it leaves the form empty.
    if (tense <= 5 && person <= 6) {
        static const char* const imperfect[6] = {"+ais", "+ions", "+ais", "+iez", "+ait", "+aient"};
        static const char* const future[6] = {"+ai", "+ons", "+as", "+ez", "+a", "+ont"};
        std::string f;
        if (tense == 1) f = present[k];
        else if (tense == 2) f = I + imperfect[k];
        else if (tense == 3) f = F + future[k];
        else if (tense == 4) f = F + imperfect[k];
        else {
            // The subjunctive of être takes its singular endings from the present set instead of
            // the subjunctive one.
            const std::string* subj = word == "\xEAtre" ? ending : t.subj_set;
            const std::string endings[6] = {subj[0], "+ions", subj[1], "+iez", subj[2], "++*ent"};
            f = (word == "avoir" && person == 5) ? std::string("ait") : S + endings[k];
        }
        form = *pronoun[k] + f;
    } else if (tense == 6) {
        form = pro.r + (!col(1).empty() ? x + col(1) : P + "+ant");
    } else if (tense == 7) {
        form = past;
    } else if (tense == 8 && (person == 2 || person == 3 || person == 4)) {
        if (word == "pouvoir") {
            form = "";   // no imperative
        } else if (word == "savoir" || word == "avoir" || word == "\xEAtre" || word == "vouloir") {
            // These verbs build the imperative on the subjunctive stem where no fixed word is
            // given, and no pronoun is added.
            if (person == 2) form = word == "vouloir" ? "" : S + "+ons";
            else if (person == 3)
                form = word == "avoir" ? "aie" : word == "savoir" ? S + "e" : word == "\xEAtre" ? S + ending[1] : "";
            else form = word == "vouloir" ? "veuillez" : S + "+ez";
        } else if (person == 2) {
            form = present[1] + pro.q[2];
        } else if (person == 3) {
            // With the ending "++es" the last letter is dropped, so "parl++es" becomes "parl++e";
            // a form taken from the table loses its last letter too.
            form = (ending[1] == "++es" ? drop(present[2], 1) : present[2]) + pro.p[2];
        } else {
            form = present[3] + pro.q[3];
        }
    }
    // An empty form skips the rewrites, so the fallback infinitive is returned unchanged by them.
    if (!form.empty()) RewriteVerb(form, word, row, v && !x.empty());
    if (form.empty()) form = word;
    return form;
}

}  // namespace language
