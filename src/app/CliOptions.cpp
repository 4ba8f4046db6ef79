// SPDX-License-Identifier: MIT
#include "CliOptions.h"

#include "CliTexts.h"
#include "SecretSet.h"
#include "TextRules.h"

#include "Paths.h"

#include <getopt.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace corvane {

namespace {

// The values getopt_long gives the options without a short name.
enum : int {
    // Starts above the largest char value, so that these numbers cannot meet the letters of the
    // short options. OptionName tells the two groups apart by the same 256.
    OptDeclaration = 256,
    OptUnit,
    OptVersion,
    OptSealed,
    OptBinary,
    OptIterations,
    OptOpen,
    OptSecret,
    OptSecretBytes,
    OptName,
    OptUpdate,
    OptRemove,
    OptRekey,
    OptNewKey,
    OptLike
};

// getopt_long hands back 1 for an argument that is no option: the options
// are taken in order, so one given after a stray argument is still seen.
constexpr int NotAnOption = 1;

// With a null flag field getopt_long returns the last field. A long option that has a short form
// carries its letter there, so "-o x" and "--output x" arrive in the same case of the switch. The
// entry of zeros ends the table.
const option LongOptions[] = {
    {"declaration", no_argument, nullptr, OptDeclaration},
    {"output", required_argument, nullptr, 'o'},
    {"template", required_argument, nullptr, 't'},
    {"unit", no_argument, nullptr, OptUnit},
    {"message", required_argument, nullptr, 'm'},
    {"message-file", required_argument, nullptr, 'f'},
    {"key-file", required_argument, nullptr, 'k'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OptVersion},
    {"sealed", no_argument, nullptr, OptSealed},
    {"binary", no_argument, nullptr, OptBinary},
    {"iterations", required_argument, nullptr, OptIterations},
    {"open", required_argument, nullptr, OptOpen},
    {"secret", required_argument, nullptr, OptSecret},
    {"secret-bytes", required_argument, nullptr, OptSecretBytes},
    {"name", required_argument, nullptr, OptName},
    {"update", required_argument, nullptr, OptUpdate},
    {"remove", required_argument, nullptr, OptRemove},
    {"rekey", no_argument, nullptr, OptRekey},
    {"new-key", required_argument, nullptr, OptNewKey},
    {"like", required_argument, nullptr, OptLike},
    {nullptr, 0, nullptr, 0},
};
// "-": arguments in order; ":": no messages of getopt's own, ':' for a
// missing value.
constexpr const char* ShortOptions = "-:o:t:m:f:k:h";

// The option as a user names it in a message.
std::string OptionName(int value)
{
    // The test for a null name skips the closing entry, whose value 0 stands for no option.
    for (const option& entry : LongOptions) {
        if (entry.name != nullptr && entry.val == value) {
            // 'o' becomes "-o (--output)", and OptOpen, which has no letter, becomes "--open".
            return value < 256 ? "-" + std::string(1, static_cast<char>(value)) + " (--" + entry.name + ")"
                               : "--" + std::string(entry.name);
        }
    }
    return "-" + std::string(1, static_cast<char>(value));
}

// An argument that is not a known option, without what follows "=": a
// mistyped key option must not show the key.
std::string WithoutValue(std::string_view argument)
{
    // "--kex=abc" gives "--kex". Without a "=" find returns npos, and substr then takes the whole
    // argument.
    return std::string(argument.substr(0, argument.find('=')));
}

// The test is on the optional and not on its text, so an empty value counts as given and a second
// one is refused. The text is copied because optarg points into strings that end with
// ReadCliArguments.
void SetOnce(std::optional<std::string>& option, int value, const char* text)
{
    if (option) {
        throw TUsageError(cli::GivenTwiceText(OptionName(value)));
    }
    option = std::string(text);
}

// NAME=FILE: a name a Pascal unit can declare, unique ignoring case, and a
// file.
TCliOptions::TSecret Secret(int value, std::string_view text, const std::vector<TCliOptions::TSecret>& earlier)
{
    // Splits at the first "=", so a file name may hold more of them: "Db=a=b" is the name "Db" and
    // the file "a=b". An empty name or an empty file is refused.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size()) {
        throw TUsageError(cli::SecretFormText(OptionName(value), text));
    }
    TCliOptions::TSecret secret{std::string(text.substr(0, equals)), value == OptSecretBytes,
                                std::string(text.substr(equals + 1))};
    if (const std::optional<std::string> problem = SecretNameProblem(secret.name)) {
        throw TUsageError(cli::BadSecretNameText(OptionName(value), secret.name, *problem));
    }
    // Texts and bytes share one list, so "--secret Db=x --secret-bytes DB=y" is refused as well.
    for (const TCliOptions::TSecret& other : earlier) {
        if (EqualIgnoringCase(other.name, secret.name)) {
            throw TUsageError(cli::SameSecretNameText(other.name, secret.name));
        }
    }
    // Tested before the caller appends the new secret, so equality is enough to keep the list from
    // growing past MaxSecrets.
    if (earlier.size() == MaxSecrets) {
        throw TUsageError(cli::TooManySecretsText(MaxSecrets));
    }
    return secret;
}

// 1 to 4294967295 in decimal digits, nothing else.
std::uint32_t IterationCount(std::string_view text)
{
    // 64 bits leave room for one digit too many: the loop multiplies a value of at most 4294967295
    // by ten, which cannot overflow here.
    std::uint64_t value = 0;
    for (const char c : text) {
        // Resetting to 0 marks the text as refused, since 0 itself is out of range. A sign, a
        // blank or a decimal point ends up here too, while leading zeros pass: "007" is 7.
        if (c < '0' || c > '9' || value > 0xFFFFFFFFu) {
            value = 0;
            break;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // The last digit is added after the loop's own range test, so the range is tested once more:
    // "4294967296" leaves the loop with exactly that value and is caught here.
    if (text.empty() || value == 0 || value > 0xFFFFFFFFu) {
        throw TUsageError(cli::IterationCountText(text));
    }
    return static_cast<std::uint32_t>(value);
}

// What the command line gives, before the rules of what goes together.
struct TGivenOptions {
    TCliOptions options;
    // Kept outside TCliOptions because it is needed just for the rules and for choosing the mode;
    // afterwards TMode::Declaration carries it.
    bool declaration = false;
    // Together with the default mode Help this makes a plain TGivenOptions{} the answer to a
    // request for help. The reader clears it when it has got through the whole command line.
    bool final = true; // help or version: nothing more to check
};

// The options as given, each read and checked alone; help and version
// end the reading at once.
TGivenOptions ReadCliArguments(const std::vector<std::string>& arguments)
{
    // getopt_long wants a writable argv of its own.
    std::vector<std::string> copies;
    copies.reserve(arguments.size() + 1);
    // Takes the place of the program name, which getopt_long skips; the caller's arguments begin
    // at index 1.
    copies.emplace_back("corvane-cli");
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers are taken once copies has its final size. Adding a string later could move the
    // others and leave argv pointing at freed memory.
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    // The closing null pointer that an argv has by convention. It is not part of argc, which is
    // therefore counted from copies.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    TGivenOptions read;
    TCliOptions& options = read.options;
    bool& declaration = read.declaration;
    // getopt_long keeps its state in globals such as opterr, optind and optarg, so two calls of
    // this function must not overlap.
    opterr = 0;
    optind = 0; // starts afresh
    for (;;) {
        // The index of the argument about to be read, noted before the call because getopt_long
        // moves optind on. At the first pass optind is still 0 while the first argument stands at
        // 1.
        const int previous = optind == 0 ? 1 : optind;
        // getopt_long sets this for a long option alone, so a value still at -1 below means a
        // short option or a stray argument.
        int index = -1;
        const int found = getopt_long(argc, argv.data(), ShortOptions, LongOptions, &index);
        // Must come before argv[previous] is read: at the end of the arguments that element is the
        // null pointer, from which no string_view can be made.
        if (found == -1) {
            break;
        }
        // getopt_long would take "--key" for "--key-file": a user who meant
        // the key itself must not have its text read as a file name and
        // shown in the error.
        if (const std::string_view given = argv[previous];
            index >= 0 && given.starts_with("--") && WithoutValue(given.substr(2)) != LongOptions[index].name) {
            // "--key=abc" is reported as "--key". The same test refuses other shortened names too,
            // such as "--out" for "--output".
            throw TUsageError(cli::UnknownOptionText(WithoutValue(given)));
        }
        switch (found) {
        case 'h':
            // What was read so far is dropped, and later arguments are not looked at. A mistake
            // before -h has already been thrown as a usage error.
            return TGivenOptions{};
        case OptVersion: {
            TGivenOptions version;
            version.options.mode = TCliOptions::TMode::Version;
            version.final = true;
            return version;
        }
        // The plain switches may be repeated, as a second one changes nothing; the options with a
        // value are refused when given twice.
        case OptDeclaration:
            declaration = true;
            break;
        case OptUnit:
            options.unit = true;
            break;
        case OptSealed:
            options.sealed = true;
            break;
        case OptBinary:
            options.binary = true;
            break;
        case OptIterations:
            // SetOnce holds texts, so the number makes the same check for itself, before the new
            // text is read.
            if (options.iterations) {
                throw TUsageError(cli::GivenTwiceText("--iterations"));
            }
            options.iterations = IterationCount(optarg);
            break;
        case OptOpen:
            SetOnce(options.openFile, found, optarg);
            break;
        case OptSecret:
        case OptSecretBytes:
            // Secret checks the new entry against the list as it stands and throws before anything
            // is appended.
            options.secrets.push_back(Secret(found, optarg, options.secrets));
            break;
        case OptName:
            SetOnce(options.secretName, found, optarg);
            break;
        case OptUpdate:
            SetOnce(options.updateFile, found, optarg);
            break;
        case OptRemove:
            // Compared without letter case, as the names of secrets are: "--remove Db --remove DB"
            // counts as given twice.
            for (const std::string& earlier : options.removals) {
                if (EqualIgnoringCase(earlier, optarg)) {
                    throw TUsageError(cli::GivenTwiceText("--remove " + std::string(optarg)));
                }
            }
            options.removals.emplace_back(optarg);
            break;
        case OptRekey:
            options.rekey = true;
            break;
        case OptNewKey:
            SetOnce(options.newKeyFile, found, optarg);
            break;
        case OptLike:
            SetOnce(options.likeFile, found, optarg);
            break;
        case 'm':
            SetOnce(options.messageText, found, optarg);
            break;
        case 'f':
            SetOnce(options.messageFile, found, optarg);
            break;
        case 'k':
            SetOnce(options.keyFile, found, optarg);
            break;
        case 'o':
            SetOnce(options.output, found, optarg);
            break;
        case 't':
            SetOnce(options.templateFile, found, optarg);
            break;
        // The leading "-" in ShortOptions makes getopt_long put the stray argument itself into
        // optarg.
        case NotAnOption:
#ifdef _WIN32
            // As the system's own tools take it.
            if (std::string_view(optarg) == "/?") {
                return TGivenOptions{};
            }
#endif
            throw TUsageError(cli::UnexpectedArgumentText(optarg));
        default: {
            // ':' for a missing value, '?' for an unknown option or an
            // abbreviation of more than one long option.
            const std::string_view given = argv[previous];
            // A long option given "=value" that it does not take comes back as '?' with optopt set
            // to its value, whereas an unknown long name leaves optopt at 0. This has to be told
            // apart first, or "--unit=x" would be called unknown.
            if (given.starts_with("--") && given.find('=') != std::string_view::npos && optopt != 0) {
                throw TUsageError(cli::TakesNoValueText(WithoutValue(given)));
            }
            if (found == ':') {
                // A long option is named as it was typed. A short one is named by optopt, since
                // its argument may hold several letters, as "-hk" does.
                throw TUsageError(
                    cli::NeedsValueText(given.starts_with("--") ? WithoutValue(given) : OptionName(optopt)));
            }
            // Names the one letter getopt_long stopped at and not the whole argument, which could
            // hold a value run together with it.
            if (optopt != 0 && !given.starts_with("--")) {
                throw TUsageError(cli::UnknownOptionText("-" + std::string(1, static_cast<char>(optopt))));
            }
            throw TUsageError(cli::UnknownOptionText(WithoutValue(given)));
        }
        }
    }
    // Whatever follows "--" is no option either.
    if (optind < argc) {
#ifdef _WIN32
        if (std::string_view(argv[optind]) == "/?") {
            return TGivenOptions{};
        }
#endif
        throw TUsageError(cli::UnexpectedArgumentText(argv[optind]));
    }
    // Reached after the last argument; the returns above leave final set, so ParseCliOptions
    // checks no rules for them.
    read.final = false;
    return read;
}

// What goes together: the first rule a command line breaks is its usage
// error. A rule holds for the kind of run its first condition names.
struct TCombinationRule {
    // Plain function pointers: the lambdas in the table capture nothing and work from the options
    // handed to them.
    bool (*broken)(const TGivenOptions&);
    // Called after broken has returned true, so it may take that condition as given and just pick
    // the words.
    std::string (*problem)(const TGivenOptions&);
};

// The four kinds of run exclude each other, and one of them holds for whatever is given: --open
// comes before --update, which comes before --secret, and a message is what remains.
bool Opens(const TGivenOptions& g)
{
    return g.options.openFile.has_value();
}
bool Updates(const TGivenOptions& g)
{
    return !Opens(g) && g.options.updateFile.has_value();
}
// "--update F --secret A=f" is an update and not the writing of a set, so the rules for new sets
// leave it alone.
bool WritesSet(const TGivenOptions& g)
{
    return !Opens(g) && !Updates(g) && !g.options.secrets.empty();
}
bool WritesMessage(const TGivenOptions& g)
{
    return !Opens(g) && !Updates(g) && g.options.secrets.empty();
}
// How many of the texts an update reads come from standard input.
std::size_t FromStandardInput(const TCliOptions& o)
{
    // An option not given compares unequal to "-", and each match adds 1: "-k -" with one secret
    // read from "-" gives 2, which the rule for updates refuses.
    return static_cast<std::size_t>(std::count_if(o.secrets.begin(), o.secrets.end(),
                                                  [](const TCliOptions::TSecret& s) { return s.file == "-"; })) +
           (o.keyFile == "-") + (o.newKeyFile == "-") + (o.messageFile == "-");
}
// A folder would give a file named ".pas" (or "..pas") in it.
bool OutputIsFolder(const TGivenOptions& g)
{
    if (!g.options.output) {
        return false;
    }
    const std::string_view name = platform::ExtractFileName(*g.options.output);
    return name.empty() || name == "." || name == "..";
}
std::string Text(std::string_view text)
{
    return std::string(text);
}

// ParseCliOptions stops at the first broken rule, so the order picks the message. "--update F -o
// G" breaks both the rule on what --update excludes and the one that wants something to change,
// and the first of them is told.
const TCombinationRule CombinationRules[] = {
    {[](const TGivenOptions& g) {
         const TCliOptions& o = g.options;
         // Lists the options --open refuses; -k and --name are the ones left out. A new option has
         // to be added here, or --open would take it without a word.
         return Opens(g) && (g.declaration || o.output || o.templateFile || o.unit || o.messageText || o.messageFile ||
                             o.sealed || o.binary || o.iterations || !o.secrets.empty() || o.updateFile ||
                             !o.removals.empty() || o.rekey || o.newKeyFile || o.likeFile);
     },
     [](const TGivenOptions&) { return Text(cli::OpenTakesOnlyKeyText); }},
    {[](const TGivenOptions& g) {
         const TCliOptions& o = g.options;
         // -t, -f, --binary and --iterations are left out because an update can use them; the
         // rules further down limit how they combine.
         return Updates(g) && (g.declaration || o.output || o.unit || o.messageText || o.sealed);
     },
     [](const TGivenOptions&) { return Text(cli::UpdateExcludesText); }},
    {[](const TGivenOptions& g) {
         const TCliOptions& o = g.options;
         return !Updates(g) && !Opens(g) && (!o.removals.empty() || o.rekey || o.newKeyFile);
     },
     [](const TGivenOptions& g) {
         // With several of them given the message names one, in this order.
         return cli::GoesWithUpdateText(!g.options.removals.empty() ? "--remove"
                                        : g.options.rekey           ? "--rekey"
                                                                    : "--new-key");
     }},
    {[](const TGivenOptions& g) { return !Updates(g) && !WritesSet(g) && !Opens(g) && g.options.likeFile; },
     [](const TGivenOptions&) { return Text(cli::LikeGoesWithSetText); }},
    {[](const TGivenOptions& g) { return Updates(g) && g.options.newKeyFile && !g.options.rekey; },
     [](const TGivenOptions&) { return Text(cli::NewKeyGoesWithRekeyText); }},
    {[](const TGivenOptions& g) {
         const TCliOptions& o = g.options;
         // --like, -t and --binary do not count as a change. --new-key does not need a mention, as
         // the rule before has refused it without --rekey.
         return Updates(g) && o.secrets.empty() && o.removals.empty() && !o.rekey && !o.iterations && !o.messageFile;
     },
     [](const TGivenOptions&) { return Text(cli::NothingToUpdateText); }},
    {[](const TGivenOptions& g) {
         const TCliOptions& o = g.options;
         // A file holds either one message or a set, so an update cannot change both; --like
         // compares sets and falls on that side.
         return Updates(g) && o.messageFile && (!o.secrets.empty() || !o.removals.empty() || o.likeFile);
     },
     [](const TGivenOptions&) { return Text(cli::MessageOrSetText); }},
    {[](const TGivenOptions& g) { return Updates(g) && g.options.binary && !g.options.messageFile; },
     [](const TGivenOptions&) { return Text(cli::BinaryNeedsFileText); }},
    {[](const TGivenOptions& g) {
         const TCliOptions& o = g.options;
         return Updates(g) && std::any_of(o.secrets.begin(), o.secrets.end(), [&](const TCliOptions::TSecret& s) {
                    return std::any_of(o.removals.begin(), o.removals.end(),
                                       [&](const std::string& removed) { return EqualIgnoringCase(removed, s.name); });
                });
     },
     [](const TGivenOptions& g) {
         // broken tells just that such a pair exists, so the search is made again to name the
         // first one in the order of the --secret options.
         for (const TCliOptions::TSecret& s : g.options.secrets) {
             for (const std::string& removed : g.options.removals) {
                 if (EqualIgnoringCase(removed, s.name)) {
                     return cli::ChangedAndRemovedText(s.name);
                 }
             }
         }
         // Not reached for a broken rule, since broken has found a pair by the same comparison; it
         // gives the function a value on every path.
         return std::string();
     }},
    {[](const TGivenOptions& g) { return Updates(g) && FromStandardInput(g.options) > 1; },
     [](const TGivenOptions&) { return Text(cli::OneUpdateInputText); }},
    {[](const TGivenOptions& g) { return !Opens(g) && g.options.secretName.has_value(); },
     [](const TGivenOptions&) { return Text(cli::NameGoesWithOpenText); }},
    {[](const TGivenOptions& g) {
         const TCliOptions& o = g.options;
         // --sealed, --unit, -t, --iterations and --like remain allowed with a new set.
         return WritesSet(g) && (g.declaration || o.messageText || o.messageFile || o.binary);
     },
     [](const TGivenOptions&) { return Text(cli::SecretExcludesText); }},
    {[](const TGivenOptions& g) { return WritesSet(g) && !g.options.output; },
     [](const TGivenOptions&) { return Text(cli::NoOutputText); }},
    {[](const TGivenOptions& g) {
         const auto piped = std::count_if(g.options.secrets.begin(), g.options.secrets.end(),
                                          [](const TCliOptions::TSecret& secret) { return secret.file == "-"; });
         // Standard input can be read to its end once, so two secrets, or a secret and the key,
         // cannot both come from it. The message file needs no count here, as an earlier rule
         // refuses it beside --secret.
         return WritesSet(g) && (piped > 1 || (piped == 1 && g.options.keyFile == "-"));
     },
     [](const TGivenOptions&) { return Text(cli::OneFromStandardInputText); }},
    {[](const TGivenOptions& g) { return WritesMessage(g) && g.declaration == g.options.output.has_value(); },
     [](const TGivenOptions& g) { return Text(g.declaration ? cli::DeclarationAndOutputText : cli::NoOutputText); }},
    {[](const TGivenOptions& g) {
         // The rule before has let through exactly one of --declaration and -o, so here no file is
         // written and a template would have no use.
         return WritesMessage(g) && g.declaration && (g.options.templateFile || g.options.unit);
     },
     [](const TGivenOptions& g) {
         return Text(g.options.unit ? cli::UnitWithOutputOnlyText : cli::TemplateWithOutputOnlyText);
     }},
    {[](const TGivenOptions& g) { return WritesMessage(g) && g.options.unit && g.options.templateFile; },
     [](const TGivenOptions&) { return Text(cli::TemplateAndUnitText); }},
    {[](const TGivenOptions& g) { return !Opens(g) && OutputIsFolder(g); },
     [](const TGivenOptions&) { return Text(cli::OutputIsFolderText); }},
    {[](const TGivenOptions& g) {
         // Equal means both given or neither, and the text below tells which. An empty -m ""
         // counts as given and passes this rule.
         return WritesMessage(g) && g.options.messageText.has_value() == g.options.messageFile.has_value();
     },
     [](const TGivenOptions& g) { return Text(g.options.messageText ? cli::MessageTwiceText : cli::NoMessageText); }},
    {[](const TGivenOptions& g) { return WritesMessage(g) && g.options.binary && !g.options.messageFile; },
     [](const TGivenOptions&) { return Text(cli::BinaryNeedsFileText); }},
    {[](const TGivenOptions& g) {
         const TCliOptions& o = g.options;
         // Limited to --declaration because there no template is involved: with -o, --binary and
         // --iterations themselves ask for the sealed format in CliFormats.cpp.
         return WritesMessage(g) && g.declaration && (o.binary || o.iterations) && !o.sealed;
     },
     [](const TGivenOptions& g) { return cli::GoesWithSealedText(g.options.binary ? "--binary" : "--iterations"); }},
    {[](const TGivenOptions& g) {
         // Both would read the same stream, and the first reader would leave nothing for the
         // second.
         return WritesMessage(g) && g.options.messageFile == "-" && g.options.keyFile == "-";
     },
     [](const TGivenOptions&) { return Text(cli::BothFromStandardInputText); }},
};

} // namespace

TCliOptions ParseCliOptions(const std::vector<std::string>& arguments)
{
    TGivenOptions given = ReadCliArguments(arguments);
    // Help and version leave before the rules, which would otherwise complain that no message was
    // given.
    if (given.final) {
        return given.options;
    }
    for (const TCombinationRule& rule : CombinationRules) {
        if (rule.broken(given)) {
            throw TUsageError(rule.problem(given));
        }
    }
    TCliOptions& options = given.options;
    // Tested in the same order as the predicates. The rules have already refused --declaration
    // beside --secret, so the last branch is left for a message printed as a declaration.
    options.mode = Opens(given)                             ? TCliOptions::TMode::Open
                   : Updates(given)                         ? TCliOptions::TMode::Update
                   : WritesSet(given) || !given.declaration ? TCliOptions::TMode::Source
                                                            : TCliOptions::TMode::Declaration;
    return options;
}

} // namespace corvane
