#pragma once
// Family 880 (KLR880V, KTN42, PKLR880V and every model no other family claims): sends the file
// as stored and moves the link to the transfer rate the user chose.
#include <span>

#include "update/UpdateWorker.h"

namespace ktr::update {

// The transfer rates the user may choose, lowest first: those of the family's speed table.
std::span<const int> TransferRates880();
// The rate the port dialog proposes, from the same table: in guided mode one that more adapters
// carry, in manual mode (and wherever no one chose: the main window's start, the CLI) the fastest.
int ProposedTransferRate880(bool guided);

class TWrite880 final : public TUpdateWorker {
public:
    using TUpdateWorker::TUpdateWorker;

protected:
    void Execute() override;
    std::string_view CommErrorText() const override;
};

} // namespace ktr::update
