// Shows a localised term in the Text on the same object. The label follows
// the current language: it reads its term again whenever the language (or
// any text) or the term changes.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {

class Localize : public Component {
public:
    static constexpr const char* TypeName = "Localize";
    static void DescribeFields(FieldList<Localize>& f) { f.Add("term", &Localize::term); }

    const std::string& GetTerm() const { return term; }
    // Takes effect at once.
    void SetTerm(std::string value);

    void Created() override;
    void Update(float deltaSeconds) override;

private:
    void Refresh(bool force);

    std::string term;
    std::string shownTerm;
    uint64_t shownRevision = 0;
};

}  // namespace engine
