/*
 * Holds the kit's texts in twelve languages, picks the one to show and sorts counts into plural
 * categories. The English text is itself the lookup key: tr takes it, asks currentCode for the
 * language, gets that language's row from find and scans the row's table for the key. currentCode
 * prefers the code in detail::chosen to the system's, which normalise reduces to a known code. A
 * lookup without a match gives the English text back. The tables share one index order with kText,
 * so a text added or moved in one must be added or moved in all of them.
 */
#include "kit/appkit/KitTexts.h"

namespace korvell::appkit::i18n
{
namespace
{
// Each table lists the kit texts in the order of kKitTexts; translations keep every placeholder.
#define KORVELL_KIT_TEXTS(T0, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, T12, T13, T14, T15, T16, T17, T18) \
    { { kText[0], T0 }, { kText[1], T1 }, { kText[2], T2 }, { kText[3], T3 }, { kText[4], T4 },       \
      { kText[5], T5 }, { kText[6], T6 }, { kText[7], T7 }, { kText[8], T8 }, { kText[9], T9 },       \
      { kText[10], T10 }, { kText[11], T11 }, { kText[12], T12 }, { kText[13], T13 },                 \
      { kText[14], T14 }, { kText[15], T15 }, { kText[16], T16 }, { kText[17], T17 },     \
      { kText[18], T18 } }

// Position decides which translation a text gets, so a new text needs the same index here, in
// KORVELL_KIT_TEXTS, in kKitTexts and in every table, with kKitTextCount raised to match. A lost
// comma here joins two literals and leaves the last pointer null, which still compiles.
constexpr const char* kText[kKitTextCount] = {
    "{product} {version} ({format}). Click for updates",
    "Check for updates",
    "Automatically, once a day",
    "Asks GitHub for the latest release. Nothing is sent to us.",
    "The request goes to github.com, which sees your IP address and this product's name and version. "
    "Nothing reaches the maker, and the versions are compared here on your machine.",
    "Asks {site} for the latest release.",
    "The request goes to {site}, the maker's site, which sees your IP address and this product's name and "
    "version. Nothing else is sent, and the versions are compared here on your machine.",
    "Like the app?",
    "Close",
    "Copy build stamp",
    "copied",
    "Checking for updates",
    "Could not check (offline?)",
    "Up to date",
    "Update available: v{version}, download",
    "Latest release: v{version}, download",
    "Download",
    // The one-line text prompt's buttons.
    "OK",
    "Cancel",
};
}

const std::array<const char*, kKitTextCount> kKitTexts = {
    kText[0], kText[1], kText[2], kText[3], kText[4], kText[5], kText[6], kText[7], kText[8],
    kText[9], kText[10], kText[11], kText[12], kText[13], kText[14], kText[15], kText[16], kText[17],
    kText[18],
};

namespace tables
{
// Each argument becomes one row, paired with kText by position. A literal broken over two lines is
// still one argument, and commas inside the quotes do not split it. A missing or extra argument
// stops the build, but two swapped ones do not: each would show up in the other's place.
const Pair de[kKitTextCount] = KORVELL_KIT_TEXTS (
    "{product} {version} ({format}). Klicken für Updates",
    "Nach Updates suchen",
    "Automatisch, einmal am Tag",
    "Fragt GitHub nach der neuesten Version. An uns wird nichts gesendet.",
    "Die Anfrage geht an github.com, das Ihre IP-Adresse sowie Name und Version dieses Produkts sieht. "
    "Nichts erreicht den Hersteller, und die Versionen werden hier auf Ihrem Rechner verglichen.",
    "Fragt {site} nach der neuesten Version.",
    "Die Anfrage geht an {site}, die Website des Herstellers, die Ihre IP-Adresse sowie Name und Version "
    "dieses Produkts sieht. Sonst wird nichts gesendet, und die Versionen werden hier auf Ihrem Rechner verglichen.",
    "Gefällt Ihnen die App?",
    "Schließen",
    "Build-Stempel kopieren",
    "kopiert",
    "Suche nach Updates",
    "Prüfung nicht möglich (offline?)",
    "Auf dem neuesten Stand",
    "Update verfügbar: v{version}, herunterladen",
    "Neueste Version: v{version}, herunterladen",
    "Herunterladen",
    "OK",
    "Abbrechen");

// The Cyrillic texts are UTF-8 bytes, which is why tr decodes them with fromUTF8.
const Pair uk[kKitTextCount] = KORVELL_KIT_TEXTS (
    "{product} {version} ({format}). Натисніть, щоб перевірити оновлення",
    "Перевірити оновлення",
    "Автоматично, раз на день",
    "Запитує в GitHub останній випуск. Нам нічого не надсилається.",
    "Запит надходить до github.com, який бачить вашу IP-адресу, назву й версію цього продукту. "
    "До виробника нічого не потрапляє, а версії порівнюються тут, на вашому комп’ютері.",
    "Запитує в {site} останній випуск.",
    "Запит надходить до {site}, сайту виробника, який бачить вашу IP-адресу, назву й версію цього продукту. "
    "Більше нічого не надсилається, а версії порівнюються тут, на вашому комп’ютері.",
    "Подобається застосунок?",
    "Закрити",
    "Копіювати позначку збірки",
    "скопійовано",
    "Перевірка оновлень",
    "Не вдалося перевірити (немає мережі?)",
    "Оновлень немає",
    "Доступне оновлення: v{version}, завантажити",
    "Останній випуск: v{version}, завантажити",
    "Завантажити",
    "OK",
    "Скасувати");

const Pair ru[kKitTextCount] = KORVELL_KIT_TEXTS (
    "{product} {version} ({format}). Нажмите, чтобы проверить обновления",
    "Проверить обновления",
    "Автоматически, раз в день",
    "Запрашивает у GitHub последний выпуск. Нам ничего не отправляется.",
    "Запрос уходит на github.com, который видит ваш IP-адрес, название и версию этого продукта. "
    "К производителю ничего не попадает, а версии сравниваются здесь, на вашем компьютере.",
    "Запрашивает у {site} последний выпуск.",
    "Запрос уходит на {site}, сайт производителя, который видит ваш IP-адрес, название и версию этого продукта. "
    "Больше ничего не отправляется, а версии сравниваются здесь, на вашем компьютере.",
    "Нравится приложение?",
    "Закрыть",
    "Скопировать метку сборки",
    "скопировано",
    "Проверка обновлений",
    "Не удалось проверить (нет сети?)",
    "Обновлений нет",
    "Доступно обновление: v{version}, скачать",
    "Последний выпуск: v{version}, скачать",
    "Скачать",
    "OK",
    "Отмена");

const Pair cs[kKitTextCount] = KORVELL_KIT_TEXTS (
    "{product} {version} ({format}). Klikněte pro aktualizace",
    "Zkontrolovat aktualizace",
    "Automaticky, jednou denně",
    "Zjišťuje nejnovější vydání na GitHubu. Nám se nic neposílá.",
    "Požadavek jde na github.com, který vidí vaši IP adresu a název a verzi tohoto produktu. "
    "K výrobci se nic nedostane a verze se porovnávají zde ve vašem počítači.",
    "Zjišťuje nejnovější vydání na {site}.",
    "Požadavek jde na {site}, web výrobce, který vidí vaši IP adresu a název a verzi tohoto produktu. "
    "Nic dalšího se neposílá a verze se porovnávají zde ve vašem počítači.",
    "Líbí se vám aplikace?",
    "Zavřít",
    "Kopírovat razítko sestavení",
    "zkopírováno",
    "Hledání aktualizací",
    "Nelze zkontrolovat (offline?)",
    "Aktuální",
    "Dostupná aktualizace: v{version}, stáhnout",
    "Nejnovější vydání: v{version}, stáhnout",
    "Stáhnout",
    "OK",
    "Zrušit");

const Pair es[kKitTextCount] = KORVELL_KIT_TEXTS (
    "{product} {version} ({format}). Haz clic para buscar actualizaciones",
    "Buscar actualizaciones",
    "Automáticamente, una vez al día",
    "Pregunta a GitHub por la última versión. No se nos envía nada.",
    "La solicitud va a github.com, que ve tu dirección IP y el nombre y la versión de este producto. "
    "Nada llega al fabricante, y las versiones se comparan aquí, en tu equipo.",
    "Pregunta a {site} por la última versión.",
    "La solicitud va a {site}, el sitio del fabricante, que ve tu dirección IP y el nombre y la versión de "
    "este producto. No se envía nada más, y las versiones se comparan aquí, en tu equipo.",
    "¿Te gusta la app?",
    "Cerrar",
    "Copiar sello de compilación",
    "copiado",
    "Buscando actualizaciones",
    "No se pudo comprobar (¿sin conexión?)",
    "Actualizado",
    "Actualización disponible: v{version}, descargar",
    "Última versión: v{version}, descargar",
    "Descargar",
    "Aceptar",
    "Cancelar");

const Pair fr[kKitTextCount] = KORVELL_KIT_TEXTS (
    "{product} {version} ({format}). Cliquez pour les mises à jour",
    "Rechercher des mises à jour",
    "Automatiquement, une fois par jour",
    "Demande à GitHub la dernière version. Rien ne nous est envoyé.",
    "La requête va à github.com, qui voit votre adresse IP ainsi que le nom et la version de ce produit. "
    "Rien ne parvient au fabricant, et les versions sont comparées ici, sur votre machine.",
    "Demande à {site} la dernière version.",
    "La requête va à {site}, le site du fabricant, qui voit votre adresse IP ainsi que le nom et la version "
    "de ce produit. Rien d’autre n’est envoyé, et les versions sont comparées ici, sur votre machine.",
    "Vous aimez l’app ?",
    "Fermer",
    "Copier le tampon de build",
    "copié",
    "Recherche de mises à jour",
    "Vérification impossible (hors ligne ?)",
    "À jour",
    "Mise à jour disponible : v{version}, télécharger",
    "Dernière version : v{version}, télécharger",
    "Télécharger",
    "OK",
    "Annuler");

const Pair it[kKitTextCount] = KORVELL_KIT_TEXTS (
    "{product} {version} ({format}). Clicca per gli aggiornamenti",
    "Cerca aggiornamenti",
    "Automaticamente, una volta al giorno",
    "Chiede a GitHub l’ultima versione. A noi non viene inviato nulla.",
    "La richiesta va a github.com, che vede il tuo indirizzo IP e il nome e la versione di questo prodotto. "
    "Al produttore non arriva nulla, e le versioni vengono confrontate qui, sul tuo computer.",
    "Chiede a {site} l’ultima versione.",
    "La richiesta va a {site}, il sito del produttore, che vede il tuo indirizzo IP e il nome e la versione "
    "di questo prodotto. Non viene inviato altro, e le versioni vengono confrontate qui, sul tuo computer.",
    "Ti piace l’app?",
    "Chiudi",
    "Copia timbro di build",
    "copiato",
    "Ricerca aggiornamenti",
    "Impossibile verificare (offline?)",
    "Aggiornato",
    "Aggiornamento disponibile: v{version}, scarica",
    "Ultima versione: v{version}, scarica",
    "Scarica",
    "OK",
    "Annulla");

const Pair pl[kKitTextCount] = KORVELL_KIT_TEXTS (
    "{product} {version} ({format}). Kliknij, aby sprawdzić aktualizacje",
    "Sprawdź aktualizacje",
    "Automatycznie, raz dziennie",
    "Pyta GitHub o najnowsze wydanie. Nic nie jest wysyłane do nas.",
    "Zapytanie trafia do github.com, który widzi Twój adres IP oraz nazwę i wersję tego produktu. "
    "Nic nie trafia do producenta, a wersje są porównywane tutaj, na Twoim komputerze.",
    "Pyta {site} o najnowsze wydanie.",
    "Zapytanie trafia do {site}, witryny producenta, która widzi Twój adres IP oraz nazwę i wersję tego "
    "produktu. Nic więcej nie jest wysyłane, a wersje są porównywane tutaj, na Twoim komputerze.",
    "Podoba Ci się aplikacja?",
    "Zamknij",
    "Kopiuj znacznik kompilacji",
    "skopiowano",
    "Sprawdzanie aktualizacji",
    "Nie udało się sprawdzić (brak sieci?)",
    "Aktualna wersja",
    "Dostępna aktualizacja: v{version}, pobierz",
    "Najnowsze wydanie: v{version}, pobierz",
    "Pobierz",
    "OK",
    "Anuluj");

// Serves all Portuguese regions, since normalise cuts both "pt-BR" and "pt_PT" down to "pt". The
// wording is European, as in "transferir".
const Pair pt[kKitTextCount] = KORVELL_KIT_TEXTS (
    "{product} {version} ({format}). Clique para atualizações",
    "Verificar atualizações",
    "Automaticamente, uma vez por dia",
    "Pergunta ao GitHub pela versão mais recente. Nada é enviado para nós.",
    "O pedido vai para github.com, que vê o seu endereço IP e o nome e a versão deste produto. "
    "Nada chega ao fabricante, e as versões são comparadas aqui, no seu computador.",
    "Pergunta a {site} pela versão mais recente.",
    "O pedido vai para {site}, o site do fabricante, que vê o seu endereço IP e o nome e a versão deste "
    "produto. Nada mais é enviado, e as versões são comparadas aqui, no seu computador.",
    "Gosta da app?",
    "Fechar",
    "Copiar carimbo da compilação",
    "copiado",
    "A verificar atualizações",
    "Não foi possível verificar (sem ligação?)",
    "Atualizado",
    "Atualização disponível: v{version}, transferir",
    "Versão mais recente: v{version}, transferir",
    "Transferir",
    "OK",
    "Cancelar");

const Pair ro[kKitTextCount] = KORVELL_KIT_TEXTS (
    "{product} {version} ({format}). Clic pentru actualizări",
    "Caută actualizări",
    "Automat, o dată pe zi",
    "Întreabă GitHub care este cea mai nouă versiune. Nouă nu ni se trimite nimic.",
    "Cererea merge la github.com, care vede adresa ta IP, numele și versiunea acestui produs. "
    "Nimic nu ajunge la producător, iar versiunile sunt comparate aici, pe calculatorul tău.",
    "Întreabă {site} care este cea mai nouă versiune.",
    "Cererea merge la {site}, site-ul producătorului, care vede adresa ta IP, numele și versiunea acestui "
    "produs. Nu se trimite nimic altceva, iar versiunile sunt comparate aici, pe calculatorul tău.",
    "Îți place aplicația?",
    "Închide",
    "Copiază ștampila versiunii",
    "copiat",
    "Se caută actualizări",
    "Verificarea a eșuat (offline?)",
    "Actualizat",
    "Actualizare disponibilă: v{version}, descarcă",
    "Cea mai nouă versiune: v{version}, descarcă",
    "Descarcă",
    "OK",
    "Anulare");

// Word order moves {site} into the middle of the sentence, so a placeholder has to be found by its
// name and not by its place.
const Pair tr[kKitTextCount] = KORVELL_KIT_TEXTS (
    "{product} {version} ({format}). Güncellemeler için tıklayın",
    "Güncellemeleri denetle",
    "Otomatik olarak, günde bir kez",
    "En son sürümü GitHub’a sorar. Bize hiçbir şey gönderilmez.",
    "İstek github.com adresine gider; bu site IP adresinizi, bu ürünün adını ve sürümünü görür. "
    "Üreticiye hiçbir şey ulaşmaz ve sürümler burada, bilgisayarınızda karşılaştırılır.",
    "En son sürümü {site} sitesine sorar.",
    "İstek üreticinin sitesi olan {site} adresine gider; bu site IP adresinizi, bu ürünün adını ve sürümünü "
    "görür. Başka hiçbir şey gönderilmez ve sürümler burada, bilgisayarınızda karşılaştırılır.",
    "Uygulamayı beğendiniz mi?",
    "Kapat",
    "Derleme damgasını kopyala",
    "kopyalandı",
    "Güncellemeler denetleniyor",
    "Denetlenemedi (çevrimdışı mı?)",
    "Güncel",
    "Güncelleme var: v{version}, indir",
    "En son sürüm: v{version}, indir",
    "İndir",
    "Tamam",
    "İptal");
}

#undef KORVELL_KIT_TEXTS

// English has no table: with pairs null and pairCount 0 the loop in tr runs zero times and the key
// comes back as written. A new language needs a table, a larger array size here and in the header,
// and a look at pluralCategory, which otherwise counts it like English.
const std::array<Language, 12> kLanguages = { {
    { "en", 2, nullptr, 0 },
    { "de", 2, tables::de, kKitTextCount },
    { "uk", 2, tables::uk, kKitTextCount },
    { "ru", 2, tables::ru, kKitTextCount },
    { "cs", 2, tables::cs, kKitTextCount },
    { "es", 2, tables::es, kKitTextCount },
    { "fr", 2, tables::fr, kKitTextCount },
    { "it", 2, tables::it, kKitTextCount },
    { "pl", 2, tables::pl, kKitTextCount },
    { "pt", 2, tables::pt, kKitTextCount },
    { "ro", 2, tables::ro, kKitTextCount },
    { "tr", 2, tables::tr, kKitTextCount },
} };

// Reads just two bytes, so code needs no terminator. Upper case does not match: "DE" is unknown.
// The result points into kLanguages and stays valid as long as the program runs.
const Language* find (const char* code, std::size_t length)
{
    // Tested before any byte is read. A longer code such as "de_AT" is unknown here and is not cut
    // to its first two letters.
    if (code == nullptr || length != 2)
        return nullptr;
    for (const auto& language : kLanguages)
        if (language.code[0] == code[0] && language.code[1] == code[1])
            return &language;
    return nullptr;
}

namespace detail
{
juce::String normalise (const juce::String& displayLanguage)
{
    // upToFirstOccurrenceOf returns the whole text when the separator is absent, so the two cuts
    // can follow each other: "pt-BR" becomes "pt" at the first, "de_AT" becomes "de" at the
    // second, and "EN" passes both and is just lowered.
    auto code = displayLanguage.trim().upToFirstOccurrenceOf ("-", false, false)
                    .upToFirstOccurrenceOf ("_", false, false)
                    .toLowerCase();
    const auto utf8 = code.toStdString();
    // A three-letter code such as "fil", a language without a row such as "ja" and an empty name
    // all end as "en", so the result is always a code that find knows.
    return find (utf8.data(), utf8.size()) != nullptr ? code : juce::String ("en");
}

const juce::String& systemCode()
{
    // Initialised on first use, and once even if several threads arrive together. A change of the
    // system's language while the program runs is therefore not noticed.
    static const juce::String code = normalise (juce::SystemStats::getDisplayLanguage());
    return code;
}

juce::String& chosen()
{
    // Starts empty, which currentCode reads as no choice made.
    static juce::String code;
    return code;
}
}

juce::String currentCode()
{
    // The choice is not normalised: a stored "de_AT" finds no row and gives English texts, while
    // the same value from the system gives German ones.
    if (detail::chosen().isNotEmpty())
        return detail::chosen();
    return detail::systemCode();
}

juce::String tr (const char* english)
{
    // A string_view cannot be built from a null pointer, so null has to leave first.
    if (english == nullptr)
        return {};

    const auto code = currentCode().toStdString();
    const Language* language = find (code.data(), code.size());
    // Comparing views compares contents and not addresses, so the same wording written as a
    // literal in another source file matches as well.
    const std::string_view key (english);

    if (language != nullptr)
        for (std::size_t i = 0; i < language->pairCount; ++i)
            if (std::string_view (language->pairs[i].english) == key)
                return juce::String::fromUTF8 (language->pairs[i].translation);

    // Reached for English, for an unknown code and for a text that is not in the table.
    return juce::String::fromUTF8 (english);
}

// Works from the size of a whole number, ignoring its sign. The order of the tests in each rule
// matters, since those for few and many rely on one having been ruled out.
int pluralCategory (const char* code, std::size_t length, std::int64_t count)
{
    // Negating in unsigned arithmetic avoids the overflow that -count has for the smallest 64-bit
    // value. For -1 the cast gives 2^64 - 1, and 0 minus that wraps to 1, so -1 counts like 1.
    const std::uint64_t n = count < 0 ? std::uint64_t (0) - static_cast<std::uint64_t> (count)
                                      : static_cast<std::uint64_t> (count);
    // For 112 last is 2 and lastTwo is 12, which is how the Polish, Russian and Ukrainian rules
    // tell it from 102.
    const std::uint64_t last = n % 10;
    const std::uint64_t lastTwo = n % 100;
    // Zero is divisible by a million too and has to be kept out, or it would land in many for
    // Spanish and Italian. 2000000 gives true, 1500000 gives false.
    const bool millions = n != 0 && n % 1000000 == 0;

    // Length and null are tested before the bytes, so a null or unknown code fails each test and
    // reaches the last line.
    const auto is = [&] (const char* c) { return length == 2 && code != nullptr && code[0] == c[0] && code[1] == c[1]; };

    // 0 and 1 share a category here: 0 gives one, 2 gives other and 3000000 gives many.
    if (is ("fr") || is ("pt"))
        return n <= 1 ? one : millions ? many : other;
    if (is ("es") || is ("it"))
        return n == 1 ? one : millions ? many : other;
    // 0, 2 to 19 and again 101 to 119 give few; 20, 100 and 120 give other. 101 is not one,
    // because just the number 1 itself is.
    if (is ("ro"))
        return n == 1 ? one : (n == 0 || (lastTwo >= 1 && lastTwo <= 19)) ? few : other;
    // The whole number decides and not its last digit, so 22 and 102 give other.
    if (is ("cs"))
        return n == 1 ? one : (n >= 2 && n <= 4) ? few : other;
    // 21 gives many, as just 1 itself gives one. 22 gives few by its last digit, while 12 to 14
    // are held out, so 112 gives many.
    if (is ("pl"))
        return n == 1 ? one : (last >= 2 && last <= 4 && ! (lastTwo >= 12 && lastTwo <= 14)) ? few : many;
    if (is ("ru") || is ("uk"))
    {
        // 21 and 101 give one; 11 and 111 do not and end as many below.
        if (last == 1 && lastTwo != 11)
            return one;
        // 22 gives few; 0, 5 and 12 give many.
        return (last >= 2 && last <= 4 && ! (lastTwo >= 12 && lastTwo <= 14)) ? few : many;
    }
    // English, German, Turkish and unknown codes end here, and 0 gives other.
    return n == 1 ? one : other;
}
}
