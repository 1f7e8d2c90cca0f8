/*
 * Supplies the updates screen with its release notes from a table of string literals compiled into
 * the program. ChangelogData is the only way in: its static accessor fills one shared, read-only
 * table the first time it is called and hands out the same table on each later call. Each element
 * pairs a version text with its change lines, and its identity and equality let a list tell rows
 * apart. Nothing here sorts, filters or parses, so the order written in the source is the order a
 * reader gets.
 */
#pragma once

// The version history shown on the updates screen: what changed in each
// release, newest first. Built into the client; nothing is read from the server.

#include <string>
#include <vector>

namespace vermix {

// Stays an aggregate: there is no constructor, and the member functions do not change that, so the
// table can write entries as {version, {lines}}. Adding a constructor or swapping the two fields
// would break or alter every initializer below.
struct ChangelogEntry {
    // Handled as plain text, never as a number. Looking up "0.0.67" by equality would miss the row
    // "0.0.67 – 0.0.68", and comparing texts would put "0.0.9" after "0.0.80".
    std::string version;            // one version, or a range "a – b"
    // The lines have no key of their own; only their position distinguishes them. An empty list is
    // a valid value and simply means a version without lines.
    std::vector<std::string> items; // change lines, in display order

    // The version text serves as the row's key, so it has to be unique in the table; two rows with
    // the same text could not be told apart. The reference points into the entry and is valid only
    // as long as that entry lives, which matters for a temporary copy.
    const std::string& identity() const { return version; }
    // Compares the version first, then the lines one by one. The same lines in another order, or
    // one corrected character, make two entries unequal even though their identity is the same.
    bool operator==(const ChangelogEntry&) const = default;
};

// Acts as a named scope for the table: it has no data members, and its one accessor is static.
struct ChangelogData {
    // Prevents instances. Because the constructor is declared, the type is not an aggregate under
    // the C++20 rules that the defaulted comparison above already requires, so ChangelogData{} is
    // rejected as well.
    ChangelogData() = delete;

    // Every release, newest first; built on first use.
    static const std::vector<ChangelogEntry>& entries()
    {
        // The language runs this initialization once, even when several threads make the first
        // call together; the others wait for it. A new release goes at the top, since nothing
        // reorders the rows. Numbers need not follow each other: 0.0.76 is followed by 0.0.73.
        // Keep the comma between two change lines, because adjacent literals merge silently into
        // one line, and keep a single pair of braces around the lines, because a doubled pair
        // around two literals can be taken as the iterator range of one string.
        static const std::vector<ChangelogEntry> table {
        {"0.0.80",
         {"Nouveau Launch Center : onboarding guidé, assistant de complétude, notifications actionnables et score de commercialisation calculé depuis les données réelles.",
          "Exports professionnels : génération d'un dossier PDF de préparation commerciale avec score, checklist, indicateurs clés et signaux qualité.",
          "Qualité produit renforcée : signaux API, audit, sécurité documentaire, données de démonstration et état des exports visibles depuis l'app.",
          "Site public retravaillé : landing page produit, fonctionnalités, pricing indicatif et appel à l'essai démo pour rendre Vermix plus vendable."}},
        {"0.0.79",
         {"Nouveau centre Sécurité : score de conformité, coffre documentaire, journal d'audit et prévisionnel consolidé dans un écran dédié.",
          "Coffre documentaire chiffré : les fichiers sensibles sont envoyés via un upload E2E dédié puis stockés chiffrés au repos côté API.",
          "Journal d'audit complet : historisation des actions mutantes authentifiées avec utilisateur, société, endpoint, statut, IP et agent client.",
          "Prévisionnel intelligent : projection à 30/90/180 jours en combinant trésorerie, factures clients/fournisseurs et masse salariale RH.",
          "Centre de conformité : contrôles 2FA, coffre chiffré, uploads E2E, audit actif, exercice ouvert et structuration RH."}},
        {"0.0.78",
         {"Nouveau module Ressources humaines : tableau de bord RH, fiche collaborateur, contrats, congés/absences, temps de travail et préparation de bulletins de paie.",
          "RH : workflows de validation intégrés — approbation/refus des congés, soumission/validation des pointages, validation et marquage payé des bulletins.",
          "API RH complète : création automatique du schéma, endpoints sécurisés par société pour employés, contrats, absences, feuilles de temps, paie et synthèse RH."}},
        {"0.0.76",
         {"Facturation : possibilité de modifier une facture déjà créée (notamment une facture importée) tant qu'elle n'est pas comptabilisée — client, numéro, date, montants."}},
        {"0.0.73",
         {"Nouveau module Notes de frais complet : indemnités kilométriques calculées automatiquement selon le barème fiscal officiel (avec configuration de vos véhicules), repas, hébergement, transport, autres dépenses.",
          "Notes de frais : cycle complet brouillon → soumise → approuvée, avec génération automatique de l'écriture comptable (vers le compte courant d'associé du dirigeant si lié, sinon vers un compte dédié au collaborateur)."}},
        {"0.0.72",
         {"Grand Livre repensé : présentation plus aérée et plus lisible, avec la possibilité de reclasser une écriture directement depuis le Grand Livre.",
          "Mises à jour : ajout d'un historique des versions consultable directement dans l'application."}},
        {"0.0.71",
         {"Distribution : l'application est désormais signée avec un vrai certificat Developer ID et notariée par Apple — plus aucun avertissement Gatekeeper à l'installation."}},
        {"0.0.70",
         {"Déclarations TVA : le calcul de la TVA se remplit automatiquement dès qu'une base HT est saisie (pour les taux fixes 20%/10%/5,5%/8,5%/2,1%/etc.)."}},
        {"0.0.69",
         {"Déclarations TVA : refonte complète — export PDF façon CA3, rapprochement automatique du paiement, alertes d'échéance, contrôle de cohérence du chiffre d'affaires, résumé à copier-coller, historique visuel du crédit de TVA, régime réel simplifié (acomptes + régularisation annuelle), gestion de la TVA sur encaissements/débits par tiers (client et fournisseur), vérification du report de crédit d'une période à l'autre."}},
        {"0.0.67 – 0.0.68",
         {"Renommage de \"Télédéclarations\" en \"Déclarations\", avec onglets TVA et IS.",
          "Formulaire de TVA reprenant fidèlement le CERFA CA3 officiel (toutes les cases), saisie de périodes passées, génération automatique de l'écriture comptable, avance automatique à la période suivante après validation."}},
        {"0.0.65 – 0.0.66",
         {"Lettrage automatique des comptes clients/fournisseurs : les factures déjà réglées passent seules en \"Payée\".",
          "Lettrage manuel par sélection de lignes dans le Grand Livre, et possibilité de délettrer (annuler un rapprochement)."}},
        {"0.0.63 – 0.0.64",
         {"Tableau de bord repensé : IS prévisionnel et graphique chiffre d'affaires/dépenses mois par mois, avec estimation des dotations d'amortissement à venir."}},
        {"0.0.58 – 0.0.62",
         {"Comptes clients/fournisseurs en double détectés et fusionnables directement depuis le Grand Livre.",
          "Numérotation des comptes 411/401 unifiée et fiabilisée entre tous les modules (Trésorerie, Facturation, Achats).",
          "Suppression d'un client (sans perdre l'historique comptable) et réparation automatique des comptes."}},
        {"0.0.52 – 0.0.57",
         {"Nouveau module Facturation complet : devis signables en ligne, factures standard/acompte/solde/situation, écritures comptables automatiques.",
          "Gestion des activités (\"business lines\") : clients classés par activité, avec des tranches de comptes 411/706 séparées.",
          "Import de factures de vente historiques (PDF) avec détection automatique du client et des montants."}},
        {"0.0.47 – 0.0.51",
         {"Nouveau module Reporting : compte de résultat, bilan, balance générale, grand livre, comparaison d'exercices, ratios, évolution mensuelle — avec export CSV.",
          "Fondations du module Déclarations fiscales (EDI).",
          "Vérification de SIRET, double authentification (2FA), politique de mot de passe renforcée.",
          "Tableau de bord : indicateurs réels (solde bancaire, chiffre d'affaires, dépenses)."}},
        {"0.0.33 – 0.0.46",
         {"Nouveau module Immobilisations complet : amortissement linéaire/dégressif, reprise d'historique, immobilisations en cours, composants, cession avec TVA, annexe fiscale, inventaire par QR code, simulateur d'impact fiscal.",
          "Gestion des associés et comptes courants d'associés."}},
        {"0.0.22 – 0.0.32",
         {"Module Achats complet : reconnaissance automatique des factures (OCR), détection fournisseur/TVA, comptabilisation en un clic.",
          "Trésorerie repensée : classement intelligent des opérations bancaires, apprentissage automatique par mot-clé.",
          "Grand Livre : présentation hiérarchique par classe comptable, séparation Fournisseurs/Clients.",
          "Nouveau Simulateur de projections financières."}},
        {"0.0.13 – 0.0.21",
         {"Modules Mon entreprise, Équipe, Trésorerie, Comptabilité et Reprise de balance ajoutés.",
          "Connexion bancaire (Bridge) et suivi du solde en direct."}},
        {"0.0.2 – 0.0.12",
         {"Première version publique : connexion, tableau de bord, mises à jour automatiques.",
          "Refonte visuelle complète \"Liquid Glass\"."}},
        };
        // Returns a reference, so no call copies the texts. The vector is const and never grows,
        // so references to its entries remain valid until static objects are destroyed at program
        // exit.
        return table;
    }
};

} // namespace vermix
