/*
 * Maps each LegalDoc value to its raw identifier, its French title and its full text, all literals
 * built into the program. The list of documents feeds the reverse lookup here and sets the order
 * of the rows in the settings group. Nothing changes after the first call, so callers may ask in
 * any order.
 */
#include "Views/Settings/LegalDocuments.hpp"

namespace vermix {

// LegalInfoSection creates one button per entry in this order and later finds a button by the
// enumerator's number. The list must therefore follow the enum's declaration order with no gap:
// confidentialite has the value 2 and sits at index 2.
const std::vector<LegalDoc>& allLegalDocs()
{
    // Built once, on the first call, and kept until the program exits, so the returned reference
    // stays valid for callers that hold it.
    static const std::vector<LegalDoc> docs {LegalDoc::mentions, LegalDoc::cgu, LegalDoc::confidentialite};
    return docs;
}

QString legalDocRawValue(LegalDoc doc)
{
    // Without a default case, a compiler that warns about unhandled enumerators can point here
    // when a document is added.
    switch (doc) {
    case LegalDoc::mentions:
        return QStringLiteral("mentions");
    case LegalDoc::cgu:
        return QStringLiteral("cgu");
    case LegalDoc::confidentialite:
        return QStringLiteral("confidentialite");
    }
    // Reached only if doc holds a number that matches no enumerator, for instance after a cast.
    return {};
}

std::optional<LegalDoc> legalDocFromRawValue(const QString& raw)
{
    // Searches through legalDocRawValue() rather than a second table, so the two directions cannot
    // disagree. "cgu" fails on mentions and matches the second entry; "CGU" matches none and gives
    // nullopt.
    for (const LegalDoc doc : allLegalDocs())
        if (legalDocRawValue(doc) == raw)
            return doc;
    return std::nullopt;
}

QString legalDocTitle(LegalDoc doc)
{
    switch (doc) {
    case LegalDoc::mentions:
        return QStringLiteral("Mentions légales");
    case LegalDoc::cgu:
        return QStringLiteral("Conditions générales d'utilisation");
    case LegalDoc::confidentialite:
        return QStringLiteral("Politique de confidentialité (RGPD)");
    }
    return {};
}

QString legalDocText(LegalDoc doc)
{
    // The compiler joins adjacent literals with nothing between them, so a piece that breaks
    // mid-sentence must keep its trailing space or two words run together.
    switch (doc) {
    case LegalDoc::mentions:
        return QStringLiteral(
            "Vermix est un logiciel de gestion d'entreprise (comptabilité, trésorerie, achats, immobilisations) édité par "
            "Talmoren.\n\n"
            "Hébergement : les données sont hébergées chez OVHcloud, sur des serveurs situés en France/Union Européenne.\n\n"
            "Toute correction ou complément (raison sociale, SIRET, adresse du siège de l'éditeur, directeur de publication) "
            "doit être renseigné avant mise en production commerciale.");
    case LegalDoc::cgu:
        return QStringLiteral(
            "Les présentes conditions générales d'utilisation régissent l'accès et l'usage du logiciel Vermix par ses "
            "utilisateurs professionnels.\n\n"
            "Résumé des points clés à formaliser avant commercialisation :\n"
            "• Objet du service et périmètre des fonctionnalités (comptabilité, trésorerie, achats, immobilisations, "
            "reporting).\n"
            "• Modalités d'abonnement, durée, résiliation.\n"
            "• Responsabilités respectives (exactitude des données saisies par l'utilisateur, disponibilité du service par "
            "l'éditeur).\n"
            "• Propriété intellectuelle et licence d'utilisation.\n"
            "• Limitation de responsabilité et droit applicable (droit français).\n\n"
            "Ce texte est un canevas de travail — à faire valider par un juriste avant publication.");
    case LegalDoc::confidentialite:
        return QStringLiteral(
            "Vermix traite des données à caractère personnel et des données comptables/financières dans le cadre du "
            "Règlement Général sur la Protection des Données (RGPD).\n\n"
            "• Hébergement : France/Union Européenne (OVHcloud).\n"
            "• Chiffrement : connexions HTTPS/TLS, chiffrement des mots de passe (BCrypt), option de chiffrement de bout en "
            "bout des échanges API.\n"
            "• Durée de conservation : documents comptables conservés conformément aux obligations légales françaises "
            "(10 ans).\n"
            "• Droits des personnes : accès, rectification, effacement, portabilité — à exercer auprès du responsable de "
            "traitement.\n"
            "• Sous-traitants : liste à établir (hébergeur, éventuels prestataires tiers).\n\n"
            "Ce texte est un canevas de travail — à faire valider par un juriste/DPO avant publication.");
    }
    return {};
}

} // namespace vermix
