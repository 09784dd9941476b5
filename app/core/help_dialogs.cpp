#include "app/core/help_dialogs.h"

namespace kw {

TFHilfe_Konda1AusNr::TFHilfe_Konda1AusNr()
    : THilfeDialog("FHilfe_Konda1AusNr", "Hilfe zur Einstellung: Vergabe der Melde-Nummer", 520, 330,
                   {"Die Melde-Nummer macht jede Meldung (jeden A-Bogen) eindeutig.",
                    "",
                    "Sie wird auf allen Unterlagen des Ausstellers gedruckt: B-Bogen, Ringkarten,",
                    "Gebührenliste, Ausstellerverzeichnis und Abrechnung.",
                    "",
                    "Die Melde-Nummer hat höchstens 4 Stellen (1 bis 9999).",
                    "",
                    "Vergeben Sie die Nummern am besten fortlaufend, also 1, 2, 3 ... in der",
                    "Reihenfolge, in der die Meldungen eingehen. So finden Sie jeden Bogen",
                    "schnell wieder und sehen sofort, ob einer fehlt."}) {}

TFHilfe_AusNr::TFHilfe_AusNr()
    : THilfeDialog("FHilfe_AusNr", "Hilfe zur Vergabe und zur Eingabe der Meldenummer", 560, 380,
                   {"Die Meldenummer geben Sie selbst ein - das Programm zählt nicht automatisch",
                    "weiter. Früher gelöschte Meldungen hätten sonst Lücken in der Nummernfolge",
                    "hinterlassen, und die Nummern auf den Papieren würden nicht mehr stimmen.",
                    "",
                    "So geht es:",
                    "- Schreiben Sie die Nummer am besten gleich oben auf den Meldebogen.",
                    "- Tippen Sie die Nummer in das Feld Melde-Nummer und verlassen Sie das Feld.",
                    "- Gibt es die Nummer schon, zeigt das Programm die gespeicherte Meldung an,",
                    "  und Sie können sie ändern oder löschen.",
                    "- Ist die Nummer neu, beginnen Sie eine neue Meldung: erfassen Sie zuerst",
                    "  den Aussteller und danach die Tiere.",
                    "",
                    "Tipp: Notieren Sie sich die zuletzt vergebene Nummer, dann geht nichts doppelt."}) {}

TFHilfe_Pruefsumme::TFHilfe_Pruefsumme()
    : THilfeDialog("FHilfe_Pruefsumme", "Hilfe Pruefsumme", 560, 360,
                   {"Das Programm rechnet für jede Meldung selbst zusammen, was der Aussteller",
                    "zahlen muss: Katalog, Unkostenbeitrag, Stiftungen (Spenden) und das",
                    "Standgeld für alle gemeldeten Käfige.",
                    "",
                    "Tragen Sie in das Feld Prüfsumme den Betrag ein, den der Aussteller auf",
                    "seinem Meldebogen ausgerechnet hat. Das Programm zeigt Ihnen dann den",
                    "Unterschied zwischen seiner und Ihrer Rechnung.",
                    "",
                    "Ist der Unterschied 0,00, passt alles zusammen.",
                    "Gibt es einen Unterschied, lohnt ein zweiter Blick: Vielleicht wurde ein Tier",
                    "vergessen oder doppelt erfasst, ein Katalog nicht angekreuzt oder der",
                    "Aussteller hat sich verrechnet."}) {}

TFHilfe_Stiftung::TFHilfe_Stiftung()
    : THilfeDialog("FHilfe_Stiftung", "Hilfe zu Stiftung(en) erfassen", 560, 360,
                   {"Hier erfassen Sie die Preise, die ein Aussteller stiftet (Ehrenpreise,",
                    "Geldpreise oder Sachpreise).",
                    "",
                    "Für jede Stiftung geben Sie den Betrag und die Abteilung an. Danach legen Sie",
                    "fest, wofür der Preis vergeben werden soll:",
                    "- für einen bestimmten Farbenschlag,",
                    "- für eine Rasse,",
                    "- für eine ganze Gruppe von Rassen,",
                    "- oder zur freien Verwendung durch die Ausstellungsleitung.",
                    "",
                    "Die Summe aller Stiftungen wird automatisch in den A-Bogen übernommen."}) {}

TFHilfe_Vereine::TFHilfe_Vereine()
    : THilfeDialog("FHilfe_Vereine", "Hilfe Vereine verwalten", 540, 340,
                   {"Bitte erfassen Sie die Vereine, bevor Sie die Meldungen eingeben.",
                    "Nur so kann das Programm später die Vereinsmeisterschaften auswerten.",
                    "",
                    "Jeder Verein braucht einen Namen und eine Nummer.",
                    "",
                    "Sollen Gruppen eines Vereins getrennt gewertet werden (zum Beispiel die",
                    "Jugendgruppe), geben Sie jeder dieser Gruppen eine eigene Nummer.",
                    "",
                    "Bei jeder Meldung wählen Sie dann den Verein des Ausstellers aus der Liste."}) {}

TFHilfe_Spalte::TFHilfe_Spalte()
    : THilfeDialog("FHilfe_Spalte", "Hilfe zum Feld Spalte und zum Feld Anzahl", 580, 460,
                   {"Im Feld SPALTE geben Sie an, was gemeldet wird:",
                    "  1 = 1,0 jung      2 = 1,0 alt",
                    "  3 = 0,1 jung      4 = 0,1 alt",
                    "  V = Voliere",
                    "  Z = Ziergeflügel-Paar",
                    "  S = Stamm",
                    "  E = Eier",
                    "  F = einen anderen Farbenschlag auswählen",
                    "  R = eine andere Rasse auswählen",
                    "",
                    "Im Feld ANZAHL geben Sie an, wie viele Tiere dieser Art gemeldet werden.",
                    "Es sind höchstens 9 auf einmal möglich; für mehr Tiere erfassen Sie",
                    "einfach eine weitere Zeile.",
                    "",
                    "Ausführlich beschrieben ist das in der Programmbeschreibung:"}) {
  EdHinweis1.SetText("Programmbeschreibung, Kapitel \"A-Bögen erfassen\"");
  EdHinweis2.SetText("Abschnitt \"Tiere erfassen - die Felder Spalte und Anzahl\"");
  EdHinweis3.SetText("Die Beschreibung finden Sie im Ordner \"Beschreibung\".");
  PanelHinweis.SetAlign(ui::alBottom);
  for (ui::TEdit* e : {&EdHinweis1, &EdHinweis2, &EdHinweis3}) {
    e->SetReadOnly(true);
    e->SetTabStop(false);
  }
}

TFHilfe_RasseSuchen::TFHilfe_RasseSuchen()
    : THilfeDialog("FHilfe_RasseSuchen", "Hilfe zum Suchen der Rasse", 540, 330,
                   {"Eine Rasse können Sie auf zwei Arten suchen:",
                    "",
                    "1. Nach dem Anfang des Namens: Tippen Sie die ersten Buchstaben ein.",
                    "   Die Liste springt zur ersten passenden Rasse und zeigt von dort an",
                    "   alle weiteren in alphabetischer Reihenfolge.",
                    "",
                    "2. Nach einem Teil des Namens: Tippen Sie ein Wort oder einen Wortteil ein,",
                    "   der irgendwo im Namen vorkommt. Die Liste zeigt alle Rassen, deren Name",
                    "   diesen Teil enthält.",
                    "",
                    "Groß- und Kleinschreibung spielen bei beiden Suchen keine Rolle."}) {}

TFHilfe_Konda2::TFHilfe_Konda2()
    : THilfeDialog("FHilfe_Konda2", "Hilfe zur Preisverwaltung", 540, 400,
                   {"In der Preistabelle legen Sie fest, welche Preise es auf Ihrer Schau gibt:",
                    "den Namen jedes Preises (zum Beispiel Ehrenpreis, Zuschlagspreis) und",
                    "seinen Wert in Euro.",
                    "",
                    "Als Kurzbezeichnung dienen die üblichen Kürzel:",
                    "E, SE, Z, SZ, LVE, LVP, BAND, VPR, Krug usw.",
                    "",
                    "Außerdem geben Sie einen Nummernbereich an, der für Sachpreise reserviert",
                    "ist. Preise mit Nummern aus diesem Bereich werden als Sachpreise behandelt",
                    "und nicht als Geld ausgezahlt."}) {}

TFHilfe_Rasse::TFHilfe_Rasse()
    : THilfeDialog("FHilfe_Rasse", "Hilfe Rasse", 560, 360,
                   {"Die Rassen und Farbenschläge des Standards werden mit dem Programm",
                    "geliefert. Sie können sie ergänzen und ändern.",
                    "",
                    "Mit \"Rasse kopieren\" legen Sie eine neue Rasse an, die alle",
                    "Farbenschläge einer vorhandenen übernimmt - das spart viel Tipparbeit.",
                    "",
                    "Die Reihenfolge der Farbenschläge einer Rasse können Sie ändern; in dieser",
                    "Reihenfolge erscheinen sie später im Katalog.",
                    "",
                    "Wichtig: Jede Rasse braucht mindestens einen Farbenschlag-Schlüssel,",
                    "sonst können für sie keine Tiere gemeldet werden."}) {}

TFHilfe_Reihenfg::TFHilfe_Reihenfg()
    : THilfeDialog("FHilfe_Reihenfg", "Reihenfolge verändern", 540, 330,
                   {"Der Katalog ist nach den Schlüsseln des Standards geordnet:",
                    "Gruppe, Rasse und Farbenschlag.",
                    "",
                    "Soll ein Farbenschlag, eine Rasse oder eine ganze Gruppe an einer anderen",
                    "Stelle im Katalog stehen, ändern Sie hier ihren Schlüssel. Die Tiere",
                    "wandern dann mit dem neuen Schlüssel an die gewünschte Stelle.",
                    "",
                    "Die Schlüssel des Standards selbst bleiben dabei unverändert."}) {}

TFHilfe_Tauschen::TFHilfe_Tauschen()
    : THilfeDialog("FHilfe_Tauschen", "Hilfe Tauschen", 520, 300,
                   {"Hier tauschen Sie zwei Käfig-Nummern gegeneinander aus:",
                    "Das Tier aus dem ersten Käfig kommt in den zweiten und umgekehrt.",
                    "",
                    "Getauscht werden kann nur innerhalb derselben Klasse.",
                    "Ein Tausch zwischen verschiedenen Geschlechtern, Farbenschlägen oder",
                    "Rassen wird abgelehnt, damit die Ordnung des Katalogs erhalten bleibt."}) {}

TFHilfe_Manuell::TFHilfe_Manuell()
    : THilfeDialog("FHilfe_Manuell", "Hilfe Käfig-Nummern dazwischen schieben", 560, 380,
                   {"Wurde ein Tier nach der Käfig-Nummerierung falsch erfasst, gehen Sie so vor:",
                    "",
                    "1. Löschen Sie das falsch erfasste Tier beim Aussteller.",
                    "2. Erfassen Sie es richtig neu.",
                    "3. Geben Sie ihm hier von Hand eine Käfig-Nummer: die Nummer des Käfigs,",
                    "   hinter dem es stehen soll, und dazu einen Buchstaben a, b, c ...",
                    "   (zum Beispiel 125a, 125b).",
                    "",
                    "So bleiben alle anderen Käfig-Nummern unverändert, und bereits gedruckte",
                    "Unterlagen stimmen weiterhin."}) {}

}  // namespace kw
