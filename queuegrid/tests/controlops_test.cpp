// The worklist control's operations.
