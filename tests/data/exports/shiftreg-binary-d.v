// shiftreg: 8 states in 3-bit codes on D flip-flops, written by tcoder-cli.
// y follows x and the state q; each rising edge of clk takes q to the next state,
// or with rst to the reset state. Where no row gives the next state q holds, an
// output no row sets is 0, and rows that overlap add up (or).
module shiftreg (
    input clk,
    input rst, // synchronous, active high: to the reset state
    input [0:0] x, // x[0] is an input cube's first column
    output reg [0:0] y // y[0] is an output cube's first column
);
    // The states' codes, q[2] a code's first character.
    localparam [2:0] S_st0 = 3'b000; // state 1, st0, the reset state
    localparam [2:0] S_st4 = 3'b001; // state 2, st4
    localparam [2:0] S_st1 = 3'b010; // state 3, st1
    localparam [2:0] S_st2 = 3'b011; // state 4, st2
    localparam [2:0] S_st5 = 3'b100; // state 5, st5
    localparam [2:0] S_st3 = 3'b101; // state 6, st3
    localparam [2:0] S_st6 = 3'b110; // state 7, st6
    localparam [2:0] S_st7 = 3'b111; // state 8, st7

    reg [2:0] q = S_st0;
    reg [2:0] d; // the D flip-flops' inputs: the next code

    always @* begin
        d = 3'b000;
        y = 1'b0;
        case (q)
        S_st0: begin
            if (x == 1'b0) begin // 0 st0 st0 0
                d = d | S_st0;
            end
            if (x == 1'b1) begin // 1 st0 st4 0
                d = d | S_st4;
            end
        end
        S_st4: begin
            if (x == 1'b0) begin // 0 st4 st2 0
                d = d | S_st2;
            end
            if (x == 1'b1) begin // 1 st4 st6 0
                d = d | S_st6;
            end
        end
        S_st1: begin
            if (x == 1'b0) begin // 0 st1 st0 1
                d = d | S_st0;
                y = y | 1'b1;
            end
            if (x == 1'b1) begin // 1 st1 st4 1
                d = d | S_st4;
                y = y | 1'b1;
            end
        end
        S_st2: begin
            if (x == 1'b0) begin // 0 st2 st1 0
                d = d | S_st1;
            end
            if (x == 1'b1) begin // 1 st2 st5 0
                d = d | S_st5;
            end
        end
        S_st5: begin
            if (x == 1'b0) begin // 0 st5 st2 1
                d = d | S_st2;
                y = y | 1'b1;
            end
            if (x == 1'b1) begin // 1 st5 st6 1
                d = d | S_st6;
                y = y | 1'b1;
            end
        end
        S_st3: begin
            if (x == 1'b0) begin // 0 st3 st1 1
                d = d | S_st1;
                y = y | 1'b1;
            end
            if (x == 1'b1) begin // 1 st3 st5 1
                d = d | S_st5;
                y = y | 1'b1;
            end
        end
        S_st6: begin
            if (x == 1'b0) begin // 0 st6 st3 0
                d = d | S_st3;
            end
            if (x == 1'b1) begin // 1 st6 st7 0
                d = d | S_st7;
            end
        end
        S_st7: begin
            if (x == 1'b0) begin // 0 st7 st3 1
                d = d | S_st3;
                y = y | 1'b1;
            end
            if (x == 1'b1) begin // 1 st7 st7 1
                d = d | S_st7;
                y = y | 1'b1;
            end
        end
        default: ; // a code no state has
        endcase
    end

    always @(posedge clk)
        if (rst)
            q <= S_st0;
        else
            q <= d;
endmodule
